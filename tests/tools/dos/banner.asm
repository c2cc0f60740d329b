; BANNER.COM: a utility that shows something and asks for a key. It writes
; "HELLO" in yellow on blue at row 1, column 1 through the video BIOS, then
; "VIDEO" in white on red straight into video memory at row 2, column 11,
; puts the cursor on row 3, waits for a key through the keyboard BIOS,
; writes the key's character in black on grey at row 3, column 1 (into video
; memory) and ends with the key's character code as its errorlevel, or with
; LEVEL when the build chooses one (nasm -DLEVEL=n).
; Built with -DSETS it is then a board's text utility too: called as
; FILE /I:N "TEXT", it sets record N's text in FILE (80-byte records, the
; colour byte first and kept) and ends with 0; 3 when it cannot.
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
%ifdef SETS
        jmp set_record
%endif
%ifdef LEVEL
        mov al, LEVEL
%endif
        mov ah, 4Ch
        int 21h

%ifdef SETS
; The tail as the installer's command gives it: FILE /I:N "TEXT".
set_record:
        push cs
        pop es
        mov si, 81h
        call skip_blanks
        mov dx, si              ; the file's name, ended with a 0 in place
.name:  lodsb
        cmp al, ' '
        je .named
        cmp al, 0Dh
        je fail
        jmp .name
.named: mov byte [si - 1], 0
        call skip_blanks
        lodsb
        cmp al, '/'
        jne fail
        lodsb
        or al, 20h
        cmp al, 'i'
        jne fail
        lodsb
        cmp al, ':'
        jne fail
        xor bx, bx              ; the record's number
.digit: mov al, [si]
        sub al, '0'
        cmp al, 9
        ja .number
        inc si
        xor ah, ah
        xchg ax, bx
        mov cx, 10
        push dx
        mul cx
        pop dx
        add bx, ax
        jmp .digit
.number:
        mov [record], bx
        call skip_blanks
        lodsb
        cmp al, '"'
        jne fail
        mov di, line            ; the text, up to its closing quote
        mov cx, 79
.text:  lodsb
        cmp al, '"'
        je .open
        cmp al, 0Dh
        je fail
        stosb
        loop .text
.open:  mov ax, 3D02h           ; open for reading and writing
        int 21h
        jc fail
        mov bx, ax
        mov ax, [record]        ; to byte 80 * N + 1: the text after the colour
        mov cx, 80
        mul cx
        add ax, 1
        adc dx, 0
        mov cx, dx
        mov dx, ax
        mov ax, 4200h
        int 21h
        jc fail
        mov ah, 40h
        mov cx, 79
        mov dx, line
        int 21h
        jc fail
        cmp ax, 79
        jne fail
        mov ah, 3Eh
        int 21h
        jc fail
        mov ax, 4C00h
        int 21h
fail:   mov ax, 4C03h
        int 21h

skip_blanks:
        cmp byte [si], ' '
        jne .done
        inc si
        jmp skip_blanks
.done:  ret
%endif

hello:  db "HELLO"
hello_end:
video:  db "VIDEO"
video_end:
%ifdef SETS
record: dw 0
line:   times 79 db ' '
%endif
