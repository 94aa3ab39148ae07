-- Run by the Neovim test inside a headless Neovim whose current buffer is a
-- Kestrin source with errors, the server started by editors/nvim/kestrin.lua.
-- It waits for the diagnostics, asks for hover and definition, fixes the
-- source, waits for the diagnostics to clear, and writes what it saw as JSON
-- to the file $KESTRIN_NVIM_RESULT, with the syntax groups it finds; then
-- quits.
local buf = vim.api.nvim_get_current_buf()
local out = { filetype = vim.bo[buf].filetype, syntax = vim.b.current_syntax, errmsg = vim.v.errmsg }

-- The syntax group at each [line, column] (from 1) of $KESTRIN_NVIM_SYNTAX.
out.groups = {}
for _, p in ipairs(vim.fn.json_decode(os.getenv('KESTRIN_NVIM_SYNTAX') or '[]')) do
  table.insert(out.groups, vim.fn.synIDattr(vim.fn.synID(p[1], p[2], 1), 'name'))
end

local function diagnostics()
  local list = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(list, { lnum = d.lnum, col = d.col, end_col = d.end_col, message = d.message, severity = d.severity })
  end
  table.sort(list, function(a, b) return a.lnum < b.lnum or (a.lnum == b.lnum and a.col < b.col) end)
  return list
end

-- The result of the first client that answered METHOD at (LINE, CHARACTER).
local function ask(method, line, character)
  local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = line, character = character } }
  local answers = vim.lsp.buf_request_sync(buf, method, params, 5000) or {}
  for _, a in pairs(answers) do
    if a.error then return { error = a.error.message } end
    return a.result or vim.NIL
  end
  return { error = 'no answer' }
end

out.waited = vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20)
out.diagnostics = diagnostics()
out.clients = #vim.tbl_keys(vim.lsp.buf_get_clients(buf))

local questions = vim.json and vim.json.decode(os.getenv('KESTRIN_NVIM_QUESTIONS') or '[]')
  or vim.fn.json_decode(os.getenv('KESTRIN_NVIM_QUESTIONS') or '[]')
out.answers = {}
for _, q in ipairs(questions) do
  table.insert(out.answers, ask(q[1], q[2], q[3]))
end

-- The fix: the line given replaced, then the diagnostics must go.
local fix = os.getenv('KESTRIN_NVIM_FIX')
if fix then
  local line = tonumber(os.getenv('KESTRIN_NVIM_FIXLINE'))
  vim.api.nvim_buf_set_lines(buf, line, line + 1, false, { fix })
  out.cleared = vim.wait(10000, function() return #vim.diagnostic.get(buf) == 0 end, 20)
end

local f = io.open(os.getenv('KESTRIN_NVIM_RESULT'), 'w')
f:write(vim.fn.json_encode(out))
f:close()
vim.cmd('qa!')
