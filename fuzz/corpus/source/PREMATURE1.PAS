BEGIN (* unclosed comment
END.