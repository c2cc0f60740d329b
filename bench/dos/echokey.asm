; ECHOKEY.COM: writes READY at the top of the screen, then writes each key
; it is given (through the keyboard BIOS) into video memory on the second
; row, one cell after another, until Esc, which ends it with errorlevel 0.
        cpu 8086
        org 100h

        mov ax, 0B800h
        mov es, ax
        xor di, di
        mov si, ready
        mov cx, ready_end - ready
        mov ah, 0Fh
.copy:  lodsb
        stosw
        loop .copy
        mov di, 160
.key:   xor ah, ah
        int 16h
        cmp al, 27
        je .done
        mov ah, 0Eh
        stosw
        jmp .key
.done:  mov ax, 4C00h
        int 21h

ready:  db "READY"
ready_end:
