; STDERR.COM: writes one line to handle 2, standard error, which DOS shows
; on the screen whatever standard output is redirected to, and ends with
; errorlevel 0.
        cpu 8086
        org 100h

        mov ah, 40h
        mov bx, 2
        mov cx, line_end - line
        mov dx, line
        int 21h
        mov ax, 4C00h
        int 21h

line:   db "to standard error", 13, 10
line_end:
