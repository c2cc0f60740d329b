; REWRITE.COM: rewrites PCBTEXT in the current folder as many DOS utilities
; do, by removing it and making it anew, then ends with errorlevel 0;
; errorlevel 254 when the file cannot be made.
        cpu 8086
        org 100h

        mov ah, 41h             ; remove the file (gone already is fine)
        mov dx, name
        int 21h
        mov ah, 3Ch             ; make it anew
        xor cx, cx
        mov dx, name
        int 21h
        jc failed
        mov bx, ax
        mov ah, 40h             ; write the new text
        mov cx, text_end - text
        mov dx, text
        int 21h
        jc failed
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h
failed: mov ax, 4CFEh
        int 21h

name:   db "PCBTEXT", 0
text:   db "rewritten by DOS", 13, 10
text_end:
