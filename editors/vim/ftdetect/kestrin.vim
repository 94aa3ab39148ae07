" Kestrin sources: files ending in .PAS (the compiler reads upper case only).
" A lower-case .pas stays Pascal unless the file opts in with a modeline
" such as { vim: set ft=kestrin: }.
autocmd BufRead,BufNewFile *.PAS setfiletype kestrin
