; IVRARUN.COM: the launcher that runs one DOS program inside the DOS
; emulator for ivra-command, with no shell in between. Its command tail names
; a parameter file (written by ivra-command, layout below) and the report
; file. It puts the
; starting screen up, opens the redirections itself and moves them onto
; handles 0 and 1, starts the program with EXEC and writes down how it
; ended in the report file. A batch file is given as Z:\COMMAND.COM with a
; "/C" tail; the emulator's shell always ends with 0, so the errorlevel the
; batch file leaves (its last program's, EXIT included) is read when that
; shell ends, from a hook of INT 21h.
;
;
; COM1 is the live link to ivra-command (the emulator connects it to a
; socket ivra-command listens on). The launcher first sends the run's
; secret, then, from the timer tick while the program runs and once more
; after it has ended, what changed on the text screen: "R" row column count
; and count cells (character, attribute) of page 0, "C" column row end
; start mode for the cursor and the video mode; last "E" and the report
; line. Each two bytes ivra-command sends are a keystroke (scan code,
; character), put into the BIOS keyboard buffer; "K" says it is there.
;
; Report (one line, CR LF): "EXIT code type" (4Dh's AL and AH), "EXEC err"
; (EXEC refused, DOS's error), "OPEN err IN|OUT" (a redirection could not be
; opened), "PARM" (the parameter file is missing or short).
        cpu 8086
        org 100h

; The parameter file: fixed offsets, zero-terminated paths.
P_MAGIC   equ 0         ; "IVR1"
P_FLAGS   equ 4
P_PROGRAM equ 8         ; 128 bytes
P_INPUT   equ 136       ; 128 bytes
P_OUTPUT  equ 264       ; 128 bytes
P_TAIL    equ 392       ; 128 bytes: count, bytes, CR
P_CURSOR  equ 520       ; column, row
P_SHAPE   equ 522       ; end line, start line (as the BIOS keeps them)
P_SCREEN  equ 524       ; 4000 bytes: page 0's characters and attributes
P_SECRET  equ 4524      ; 16 bytes, sent first over the link
P_SIZE    equ 4540
SECRET_SIZE equ 16

COM1      equ 3F8h      ; data; +1 interrupts, +2 FIFO, +3 line control,
                        ; +4 modem control, +5 line status

F_INPUT   equ 1
F_OUTPUT  equ 2
F_APPEND  equ 4
F_BATCH   equ 8
F_SCREEN  equ 16

start:  mov sp, stack_top
        ; Give DOS back all memory past our own, so that the program fits.
        mov bx, program_end + 15
        mov cl, 4
        shr bx, cl
        mov ah, 4Ah
        int 21h

        ; The tail names the parameter file, then the report file.
        mov si, 81h
        xor ch, ch
        mov cl, [80h]
        mov di, name_buffer
        call take_word
        mov di, report_name
        call take_word

        mov ax, 3D00h
        mov dx, name_buffer
        int 21h
        jc bad_parameters
        mov bx, ax
        mov ah, 3Fh
        mov cx, P_SIZE
        mov dx, params
        int 21h
        jc bad_parameters
        cmp ax, P_SIZE
        jne bad_parameters
        mov ah, 3Eh
        int 21h
        cmp word [params + P_MAGIC], 'IV'
        jne bad_parameters
        cmp word [params + P_MAGIC + 2], 'R1'
        jne bad_parameters

        call open_link
        test byte [params + P_FLAGS], F_SCREEN
        jz .screen_done
        call put_screen
.screen_done:
        call remember_screen
        mov ax, 351Ch
        int 21h
        mov [old1c], bx
        mov [old1c + 2], es
        mov ax, 251Ch
        mov dx, int1c_hook
        int 21h
        push cs
        pop es

        ; Standard input from the file named.
        test byte [params + P_FLAGS], F_INPUT
        jz .input_done
        mov ax, 3D00h
        mov dx, params + P_INPUT
        int 21h
        jc .input_failed
        xor cx, cx
        call onto_handle
        jnc .input_done
.input_failed:
        mov byte [which], 'I'
        jmp open_failed
.input_done:

        ; Standard output into the file named, emptied or appended to.
        test byte [params + P_FLAGS], F_OUTPUT
        jz .output_done
        test byte [params + P_FLAGS], F_APPEND
        jz .create
        mov ax, 3D01h
        mov dx, params + P_OUTPUT
        int 21h
        jnc .opened
        cmp ax, 2               ; only a missing file is made
        jne .output_failed
.create:
        mov ah, 3Ch
        xor cx, cx
        mov dx, params + P_OUTPUT
        int 21h
        jc .output_failed
        test byte [params + P_FLAGS], F_APPEND
        jz .opened
        jmp .positioned
.opened:
        test byte [params + P_FLAGS], F_APPEND
        jz .positioned
        mov bx, ax
        push ax
        mov ax, 4202h           ; to its end
        xor cx, cx
        xor dx, dx
        int 21h
        pop ax
        jc .output_failed
.positioned:
        ; The shell that runs a batch file writes its greeting first: it
        ; writes to NUL until it starts its first program (the batch
        ; file's first line starts one of ours).
        test byte [params + P_FLAGS], F_BATCH
        jz .onto
        mov [batch_out], ax
        mov ax, 3D01h
        mov dx, text_nul
        int 21h
        jc .output_failed
.onto:  mov cx, 1
        call onto_handle
        jnc .output_done
.output_failed:
        mov byte [which], 'O'
        jmp open_failed
.output_done:

        ; The two default file control blocks, from the tail, as a shell
        ; fills them.
        mov si, params + P_TAIL + 1
        mov di, fcb1
        mov ax, 2901h
        int 21h
        mov di, fcb2
        mov ax, 2901h
        int 21h

        test byte [params + P_FLAGS], F_BATCH
        jz .hooked
        mov ax, 3521h
        int 21h
        mov [old21], bx
        mov [old21 + 2], es
        mov ax, 2521h
        mov dx, int21_hook
        int 21h
.hooked:

        push cs
        pop es
        mov [exec_block + 4], cs
        mov [exec_block + 8], cs
        mov [exec_block + 12], cs
        mov [saved_sp], sp
        mov [saved_ss], ss
        mov ax, 4B00h
        mov dx, params + P_PROGRAM
        mov bx, exec_block
        int 21h
        cli
        mov ss, [cs:saved_ss]
        mov sp, [cs:saved_sp]
        sti
        push cs
        pop ds
        push cs
        pop es
        jc exec_failed
        mov ah, 4Dh
        int 21h
        test byte [params + P_FLAGS], F_BATCH
        jz .level
        mov al, [batch_level]
.level: push ax
        call unhook
        mov di, report
        mov si, text_exit
        call append_text
        pop ax
        push ax
        xor ah, ah
        call append_number
        mov al, ' '
        stosb
        pop ax
        mov al, ah
        xor ah, ah
        call append_number
        jmp finish

exec_failed:
        push ax
        call unhook
        mov di, report
        mov si, text_exec
        call append_text
        pop ax
        call append_number
        jmp finish

open_failed:
        push ax
        call unhook
        mov di, report
        mov si, text_open
        call append_text
        pop ax
        call append_number
        mov si, text_in
        cmp byte [which], 'I'
        je .named
        mov si, text_out
.named: call append_text
        jmp finish

bad_parameters:
        mov di, report
        mov si, text_parm
        call append_text
        jmp finish

; Ends the report line at DI and writes it to the report file and, after
; the screen as the program left it, down the link; ends with 0.
finish: mov ax, 0A0Dh
        stosw
        mov [report_end], di
        cmp byte [link_open], 0
        je .file
        call send_changes
        mov al, 'E'
        call send_byte
        mov si, report
.send:  cmp si, [report_end]
        je .sent
        lodsb
        call send_byte
        jmp .send
.sent:  call drain_link
.file:
        mov ah, 3Ch
        xor cx, cx
        mov dx, report_name
        int 21h
        jc .done
        mov bx, ax
        mov ah, 40h
        mov cx, [report_end]
        sub cx, report
        mov dx, report
        int 21h
        mov ah, 3Eh
        int 21h
.done:  mov ax, 4C00h
        int 21h

; Copies the next word of the tail (SI, CX bytes left) to DI, zero-ended.
take_word:
.skip:  jcxz .done
        lodsb
        dec cx
        cmp al, ' '
        je .skip
        dec si
        inc cx
.copy:  jcxz .done
        lodsb
        dec cx
        cmp al, ' '
        jbe .done
        stosb
        jmp .copy
.done:  mov byte [di], 0
        ret

; Moves the open handle AX onto handle CX and closes AX; carry on failure,
; with DOS's error in AX.
onto_handle:
        mov bx, ax
        mov ah, 46h
        int 21h
        jc .failed
        mov ah, 3Eh
        int 21h
        clc
        ret
.failed:
        ret

; The starting screen: page 0's cells, the cursor's place and shape.
put_screen:
        push es
        mov ax, 0B800h
        mov es, ax
        xor di, di
        mov si, params + P_SCREEN
        mov cx, 2000
        cld
        rep movsw
        pop es
        mov ah, 02h
        xor bh, bh
        mov dl, [params + P_CURSOR]
        mov dh, [params + P_CURSOR + 1]
        int 10h
        mov ah, 01h
        mov cl, [params + P_SHAPE]
        mov ch, [params + P_SHAPE + 1]
        int 10h
        ret

; Puts back the vectors hooked so far.
unhook: cmp word [old1c + 2], 0
        je .timer_done
        push ds
        mov ax, 251Ch
        lds dx, [old1c]
        int 21h
        pop ds
.timer_done:
        cmp word [old21 + 2], 0
        je .done
        push ds
        mov ax, 2521h
        lds dx, [old21]
        int 21h
        pop ds
.done:  ret

; COM1 at 115200 bit/s, 8 bits, no parity, FIFOs on, no interrupts; then
; the secret.
open_link:
        mov dx, COM1 + 1
        xor al, al
        out dx, al
        mov dx, COM1 + 3
        mov al, 80h             ; the divisor follows
        out dx, al
        mov dx, COM1
        mov al, 1
        out dx, al
        inc dx
        xor al, al
        out dx, al
        mov dx, COM1 + 3
        mov al, 03h
        out dx, al
        mov dx, COM1 + 2
        mov al, 07h
        out dx, al
        mov dx, COM1 + 4
        mov al, 03h
        out dx, al
        mov byte [link_open], 1
        mov si, params + P_SECRET
        mov cx, SECRET_SIZE
.secret:
        lodsb
        call send_byte
        loop .secret
        ret

; Sends AL once the transmitter has room (not waiting for ever: a link
; that is gone loses the byte).
send_byte:
        push cx
        push dx
        push ax
        mov dx, COM1 + 5
        xor cx, cx
.wait:  in al, dx
        test al, 20h
        jnz .ready
        loop .wait
.ready: pop ax
        mov dx, COM1
        out dx, al
        pop dx
        pop cx
        ret

; Waits until the last byte has left (the emulator ends when we do), and
; then for the next timer tick, by which the emulator has passed it on.
drain_link:
        mov dx, COM1 + 5
        xor cx, cx
.empty: in al, dx
        test al, 40h
        jnz .tick
        loop .empty
.tick:  push es
        mov ax, 40h
        mov es, ax
        mov ax, [es:6Ch]
        xor cx, cx
.wait:  cmp ax, [es:6Ch]
        jne .done
        loop .wait
.done:  pop es
        ret

; The screen as it stands becomes the one last sent.
remember_screen:
        push ds
        push es
        push cs
        pop es
        mov di, shadow
        mov ax, 0B800h
        mov ds, ax
        xor si, si
        mov cx, 2000
        cld
        rep movsw
        pop es
        pop ds
        call cursor_state
        mov [sent_cursor], ax
        mov [sent_cursor + 2], bx
        mov [sent_cursor + 4], cl
        ret

; The cursor's column and row (AX), its shape (BX: end, start) and the
; video mode (CL), from the BIOS data area.
cursor_state:
        push es
        mov ax, 40h
        mov es, ax
        mov cl, [es:49h]
        mov bx, [es:60h]
        mov ax, [es:50h]
        pop es
        ret

; Sends what changed on the screen since the last time, and the cursor.
send_changes:
        push es
        call cursor_state
        cmp ax, [sent_cursor]
        jne .cursor
        cmp bx, [sent_cursor + 2]
        jne .cursor
        cmp cl, [sent_cursor + 4]
        je .cells
.cursor:
        mov [sent_cursor], ax
        mov [sent_cursor + 2], bx
        mov [sent_cursor + 4], cl
        push ax
        mov al, 'C'
        call send_byte
        pop ax
        call send_byte          ; column
        mov al, ah
        call send_byte          ; row
        mov al, bl
        call send_byte          ; end line
        mov al, bh
        call send_byte          ; start line
        mov al, cl
        call send_byte          ; mode
.cells: mov ax, 0B800h
        mov es, ax
        xor dx, dx              ; DL: the row
.row:   mov al, 160
        mul dl
        mov bx, ax              ; the row's first cell, in bytes
        ; First and last cell that differ.
        xor si, si
.first: mov ax, [es:bx + si]
        cmp ax, [shadow + bx + si]
        jne .found
        add si, 2
        cmp si, 160
        jb .first
        jmp .next
.found: mov di, 158
.last:  mov ax, [es:bx + di]
        cmp ax, [shadow + bx + di]
        jne .span
        sub di, 2
        jmp .last
.span:  mov al, 'R'
        call send_byte
        mov al, dl
        call send_byte
        mov ax, si
        shr ax, 1
        call send_byte          ; column
        mov ax, di
        sub ax, si
        shr ax, 1
        inc ax
        call send_byte          ; count
.cell:  mov ax, [es:bx + si]
        mov [shadow + bx + si], ax
        call send_byte
        mov al, ah
        call send_byte
        add si, 2
        cmp si, di
        jbe .cell
.next:  inc dl
        cmp dl, 25
        jb .row
        pop es
        ret

; Keystrokes from the link into the BIOS keyboard buffer, two bytes each;
; one that finds the buffer full waits for the next tick.
take_keys:
.again: cmp byte [key_bytes], 2
        jne .read
        mov ch, [key_scan]
        mov cl, [key_char]
        mov ah, 05h
        int 16h
        or al, al
        jnz .done
        mov byte [key_bytes], 0
        mov al, 'K'             ; delivered
        call send_byte
.read:  mov dx, COM1 + 5
        in al, dx
        test al, 1
        jz .done
        mov dx, COM1
        in al, dx
        cmp byte [key_bytes], 0
        jne .char
        mov [key_scan], al
        mov byte [key_bytes], 1
        jmp .again
.char:  mov [key_char], al
        mov byte [key_bytes], 2
        jmp .again
.done:  ret

; The timer tick, while the program runs: keys in, screen changes out.
int1c_hook:
        cmp byte [cs:in_tick], 0
        jne .chain
        mov byte [cs:in_tick], 1
        push ax
        push bx
        push cx
        push dx
        push si
        push di
        push ds
        push es
        push cs
        pop ds
        cld
        call take_keys
        call send_changes
        pop es
        pop ds
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        mov byte [cs:in_tick], 0
.chain: jmp far [cs:old1c]

; Copies the zero-terminated text at SI to DI.
append_text:
        lodsb
        or al, al
        jz .done
        stosb
        jmp append_text
.done:  ret

; Writes AX in decimal at DI.
append_number:
        mov bx, 10
        xor cx, cx
.divide:
        xor dx, dx
        div bx
        push dx
        inc cx
        or ax, ax
        jnz .divide
.put:   pop ax
        add al, '0'
        stosb
        loop .put
        ret

; INT 21h while a batch file runs: when the shell we started ends (its
; parent is us), the errorlevel in force is the batch file's.
int21_hook:
        cmp ah, 4Bh
        je .exec
        cmp ah, 4Ch
        jne .chain
        push ax
        push bx
        push es
        mov ah, 62h
        pushf
        call far [cs:old21]
        mov es, bx
        mov ax, cs
        cmp [es:16h], ax
        jne .other
        mov ah, 4Dh
        pushf
        call far [cs:old21]
        mov [cs:batch_level], al
.other: pop es
        pop bx
        pop ax
.chain: jmp far [cs:old21]
.exec:  cmp word [cs:batch_out], 0
        je .chain
        push ax
        push bx
        push cx
        push es
        mov ah, 62h
        pushf
        call far [cs:old21]
        mov es, bx
        mov ax, cs
        cmp [es:16h], ax
        jne .not_yet
        mov ah, 46h             ; in the shell's own handles
        mov bx, [cs:batch_out]
        mov cx, 1
        pushf
        call far [cs:old21]
        mov word [cs:batch_out], 0
.not_yet:
        pop es
        pop cx
        pop bx
        pop ax
        jmp .chain

text_exit:      db "EXIT ", 0
text_exec:      db "EXEC ", 0
text_open:      db "OPEN ", 0
text_in:        db " IN", 0
text_out:       db " OUT", 0
text_parm:      db "PARM", 0
text_nul:       db "NUL", 0

old21:          dd 0
old1c:          dd 0
link_open:      db 0
in_tick:        db 0
key_bytes:      db 0
key_scan:       db 0
key_char:       db 0
sent_cursor:    times 6 db 0
saved_sp:       dw 0
saved_ss:       dw 0
batch_level:    db 0
which:          db 0
batch_out:      dw 0
report_end:     dw 0

exec_block:
        dw 0                    ; the environment: a copy of ours
        dw params + P_TAIL, 0
        dw fcb1, 0
        dw fcb2, 0

        section .bss
name_buffer:    resb 128
report_name:    resb 128
report:         resb 64
fcb1:           resb 37
fcb2:           resb 37
params:         resb P_SIZE
shadow:         resb 4000
                resb 512
stack_top:
program_end:
