; CAT.COM: copies standard input to standard output until the end of the
; input, then ends with errorlevel 0.
        cpu 8086
        org 100h

again:  mov ah, 3Fh             ; read from handle 0, standard input
        xor bx, bx
        mov cx, 128
        mov dx, buffer
        int 21h
        jc done
        or ax, ax               ; nothing read: the end of the input
        jz done
        mov cx, ax
        mov ah, 40h             ; write as much to handle 1
        mov bx, 1
        int 21h
        jmp again
done:   mov ax, 4C00h
        int 21h

buffer:
