; PRINT.EXE: an MZ program (the header written out here, no linker) that
; writes one line to standard output through DOS and ends with errorlevel 0.
        cpu 8086
        org 0

header: db "MZ"
        dw (image_end - header) % 512           ; bytes in the last 512-byte page
        dw (image_end - header + 511) / 512     ; pages in the file
        dw 0                                    ; relocation entries
        dw (image - header) / 16                ; header size, in paragraphs
        dw 0                                    ; extra paragraphs needed
        dw 0FFFFh                               ; extra paragraphs wanted
        dw 0, stack_top - image                 ; SS:SP, SS relative to the image
        dw 0                                    ; checksum
        dw 0, 0                                 ; CS:IP, CS relative to the image
        dw 1Ch                                  ; relocation table offset
        dw 0                                    ; overlay number
        times 32 - ($ - header) db 0

; The image is loaded at CS:0, so its labels are taken relative to `image`.
image:  mov ax, cs
        mov ds, ax
        mov ah, 40h             ; write to handle 1, standard output
        mov bx, 1
        mov cx, line_end - line
        mov dx, line - image
        int 21h
        mov ax, 4C00h
        int 21h

line:   db "Hello from DOS", 13, 10
line_end:
        times 256 db 0          ; the stack
stack_top:
image_end:
