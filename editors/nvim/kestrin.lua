-- Starts kestrin-lsp for Kestrin sources in Neovim (0.7 and later).
-- Copy this file to ~/.config/nvim/plugin/, or load it from init.lua with
--   dofile('/path/to/editors/nvim/kestrin.lua')
-- and put editors/vim on the runtime path for the file type and syntax:
--   vim.opt.runtimepath:append('/path/to/editors/vim')
-- vim.g.kestrin_lsp_cmd may name another command, as a list of words.

local clients = {}  -- the client of each folder

local function start(args)
  local cmd = vim.g.kestrin_lsp_cmd or { 'kestrin-lsp' }
  local root = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(args.buf), ':p:h')
  if vim.lsp.start then
    vim.lsp.start({ name = 'kestrin-lsp', cmd = cmd, root_dir = root })
    return
  end
  -- Neovim 0.7: one client per folder, attached to each of its buffers.
  local id = clients[root]
  if not id or vim.lsp.client_is_stopped(id) then
    id = vim.lsp.start_client({ name = 'kestrin-lsp', cmd = cmd, root_dir = root })
    clients[root] = id
  end
  if id then
    vim.lsp.buf_attach_client(args.buf, id)
  end
end

vim.api.nvim_create_autocmd('FileType', {
  pattern = 'kestrin',
  group = vim.api.nvim_create_augroup('kestrin-lsp', { clear = true }),
  callback = start,
})
