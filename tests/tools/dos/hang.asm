; HANG.COM: waits for a key through the BIOS, as a utility asking for one
; would; with no keyboard it never ends.
        cpu 8086
        org 100h

        xor ah, ah              ; read a key, waiting for it
        int 16h
        mov ax, 4C00h
        int 21h
