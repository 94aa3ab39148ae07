" Editing settings for Kestrin sources.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal comments=s:{,e:},s:(*,m:\ ,e:*)
setlocal commentstring={\ %s\ }
setlocal iskeyword=A-Z,48-57
setlocal suffixesadd=.PAS
let b:undo_ftplugin = 'setlocal comments< commentstring< iskeyword< suffixesadd<'
