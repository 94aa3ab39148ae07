BEGIN WRITE('unclosed string
