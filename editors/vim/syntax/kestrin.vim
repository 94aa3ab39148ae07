" Vim syntax file for Kestrin Pascal sources (upper case, as the compiler
" reads them).

if exists('b:current_syntax')
  finish
endif

syn case match

" Only the first 8 characters of a word count: PROCEDURES is PROCEDURE.
syn keyword kestrinStatement BEGIN END IF THEN ELSE CASE OF WHILE DO REPEAT UNTIL FOR TO DOWNTO
syn keyword kestrinOperator AND OR NOT DIV MOD IN
syn keyword kestrinStructure ARRAY RECORD SET PACKED
syn keyword kestrinDeclaration PROGRAM CONST TYPE VAR
syn match kestrinDeclaration "\<\(PROCEDUR\|FUNCTION\)[A-Z0-9]*\>"
syn keyword kestrinModifier FORWARD EXTERN
syn keyword kestrinType INTEGER CHAR BOOLEAN
syn keyword kestrinConstant TRUE FALSE NIL
syn keyword kestrinFunction READ READLN WRITE WRITELN NEW RELEASE ORD CHR ODD EOF EOLN

syn match kestrinNumber "\<[0-9]\+"
syn match kestrinNumber "\$[0-9A-F]*"

" A string ends on its line; its own quote is written twice inside it.
syn region kestrinString start=+'+ skip=+''+ end=+'+ end=+$+ oneline contains=kestrinQuote
syn region kestrinString start=+"+ skip=+""+ end=+"+ end=+$+ oneline contains=kestrinQuote
syn match kestrinQuote +''+ contained
syn match kestrinQuote +""+ contained

" Comments do not nest; each kind ends only with its own closing characters.
syn region kestrinComment start="{" end="}" contains=kestrinTodo,@Spell
syn region kestrinComment start="(\*" end="\*)" contains=kestrinTodo,@Spell
syn keyword kestrinTodo contained TODO FIXME XXX

" Lower-case letters outside strings and comments are error 399.
syn match kestrinLowerCase "[a-z][A-Za-z0-9]*"

hi def link kestrinStatement Statement
hi def link kestrinOperator Operator
hi def link kestrinStructure Structure
hi def link kestrinDeclaration Keyword
hi def link kestrinModifier StorageClass
hi def link kestrinType Type
hi def link kestrinConstant Constant
hi def link kestrinFunction Function
hi def link kestrinNumber Number
hi def link kestrinString String
hi def link kestrinQuote SpecialChar
hi def link kestrinComment Comment
hi def link kestrinTodo Todo
hi def link kestrinLowerCase Error

let b:current_syntax = 'kestrin'
