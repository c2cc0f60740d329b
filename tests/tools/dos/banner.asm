; BANNER.COM: a utility that shows something and asks for a key. It writes
; "HELLO" in yellow on blue at row 1, column 1 through the video BIOS, then
; "VIDEO" in white on red straight into video memory at row 2, column 11,
; puts the cursor on row 3, waits for a key through the keyboard BIOS,
; writes the key's character in black on grey at row 3, column 1 (into video
; memory) and ends with the key's character code as its errorlevel, or with
; LEVEL when the build chooses one (nasm -DLEVEL=n).
        cpu 8086
        org 100h

        mov ax, 1301h           ; write a string, the cursor moved on
        mov bx, 001Eh           ; page 0, yellow on blue
        mov cx, hello_end - hello
        xor dx, dx              ; row 0, column 0
        mov bp, hello
        int 10h

        mov ax, 0B800h
        mov es, ax
        mov di, (1 * 80 + 10) * 2
        mov si, video
        mov cx, video_end - video
        mov ah, 4Fh             ; white on red
.copy:  lodsb
        stosw
        loop .copy

        mov ah, 02h             ; the cursor to row 2, column 0
        xor bh, bh
        mov dx, 0200h
        int 10h

        xor ah, ah              ; wait for a key
        int 16h
        mov ah, 70h
        mov [es:2 * 80 * 2], ax
%ifdef LEVEL
        mov al, LEVEL
%endif
        mov ah, 4Ch
        int 21h

hello:  db "HELLO"
hello_end:
video:  db "VIDEO"
video_end:
