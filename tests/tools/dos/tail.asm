; TAILn.COM: writes its command tail, as DOS laid it out in the program
; segment prefix (the count byte, the tail's bytes, the carriage return),
; to TAIL.OUT in the current folder, then ends with errorlevel LEVEL, which
; the build chooses (nasm -DLEVEL=n). Errorlevel 254 when the file cannot
; be written.
        cpu 8086
        org 100h

%ifndef LEVEL
%error "LEVEL (the errorlevel to end with) must be defined"
%endif

start:  mov ah, 3Ch             ; create (or empty) the file
        xor cx, cx              ; no attributes
        mov dx, name
        int 21h
        jc failed
        mov bx, ax              ; its handle
        xor cx, cx
        mov cl, [80h]           ; the tail's length
        add cx, 2               ; and the count byte and the carriage return
        mov dx, 80h
        mov ah, 40h             ; write
        int 21h
        jc failed
        mov ah, 3Eh             ; close
        int 21h
        jc failed
        mov ax, 4C00h + LEVEL   ; end with the chosen errorlevel
        int 21h
failed: mov ax, 4CFEh
        int 21h

name:   db "TAIL.OUT", 0
