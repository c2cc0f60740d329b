; GRAPHICS.COM: switches to the 320x200 graphics mode (13h), waits for a
; key through the keyboard BIOS, goes back to the 80x25 text mode (3), which
; clears the screen, writes "BACK" there and ends with errorlevel 0.
        cpu 8086
        org 100h

        mov ax, 0013h
        int 10h
        xor ah, ah
        int 16h
        mov ax, 0003h
        int 10h
        mov ax, 0B800h
        mov es, ax
        xor di, di
        mov si, back
        mov cx, 4
        mov ah, 07h
.copy:  lodsb
        stosw
        loop .copy
        mov ax, 4C00h
        int 21h

back:   db "BACK"
