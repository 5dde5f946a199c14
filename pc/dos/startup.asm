; Start-up of the MS-DOS programs: the .EXE entry point, the Ctrl-Break hook and the exit.
;
; The loader enters with DS = ES = the PSP and SS:SP = the data segment and the top of the
; stack (the MZ header names both). From here on DS = ES = SS = the data segment whenever
; compiled code runs. Compiled code is 32-bit near-called (calll/retl), so calls into it
; are "call dword" and its arguments are 32-bit stack slots.

bits 16
cpu 386

extern DosProgramEntry          ; the program's main sequence
extern __bss_start, __bss_end
extern __init_array_start, __init_array_end
extern __memory_paragraphs      ; data segment paragraphs in use: data, bss and stack

global _start
global DosTerminate
global DosPspSegment
global DosBreakFlag

section .text.entry progbits alloc exec nowrite align=16

_start:
        cld
        mov     dx, ds                  ; the PSP
        mov     ax, ss
        mov     ds, ax
        mov     es, ax
        and     esp, 0xFFFF             ; 32-bit addressing of the stack needs ESP < 64 KiB
        mov     [cs:data_segment], ax

        ; Variables start at 0: DOS loads only the image, and .bss follows it.
        mov     edi, __bss_start
        mov     ecx, __bss_end
        sub     ecx, edi
        xor     eax, eax
        a32 rep stosb
        mov     [DosPspSegment], dx
        ; FS = 0, as the far-memory reads' note of it (DosFsSegment, in .bss) says.
        mov     fs, ax

        ; Give back all memory past the stack, so the heap can take it with function 48h.
        mov     es, dx
        mov     bx, ss
        sub     bx, dx
        add     bx, __memory_paragraphs
        mov     ah, 0x4A
        int     0x21
        mov     ax, ds
        mov     es, ax

        ; Ctrl-Break: the BIOS calls interrupt 1Bh; keep the note for the next console use.
        ; DOS does not restore this vector at exit, so Terminate does.
        mov     ax, 0x351B
        int     0x21
        mov     [cs:old_break_offset], bx
        mov     [cs:old_break_segment], es
        push    ds
        push    cs
        pop     ds
        mov     dx, BreakHandler
        mov     ax, 0x251B
        int     0x21
        ; A Ctrl-C that DOS itself finds (it has written "^C" and CR LF) ends with 255 too.
        ; DOS restores this one from the PSP at exit.
        mov     dx, CtrlCHandler
        mov     ax, 0x2523
        int     0x21
        pop     ds
        mov     ax, ds
        mov     es, ax

        fninit

        mov     esi, __init_array_start
.constructors:
        cmp     esi, __init_array_end
        jae     .run
        push    esi
        mov     eax, [esi]
        call    eax
        pop     esi
        add     esi, 4
        jmp     .constructors
.run:
        call    dword DosProgramEntry
        xor     al, al
        jmp     Terminate

; void DosTerminate(uint8_t code): restores interrupt 1Bh and ends with the exit code.
DosTerminate:
        mov     al, [esp + 4]
        ; fall through

; AL = exit code.
Terminate:
        mov     bl, al
        lds     dx, [cs:old_break_offset]
        mov     ax, 0x251B
        int     0x21
        mov     al, bl
        mov     ah, 0x4C
        int     0x21

BreakHandler:
        push    ds
        mov     ds, [cs:data_segment]
        mov     byte [DosBreakFlag], 1
        pop     ds
        iret

CtrlCHandler:
        mov     al, 255
        jmp     Terminate

data_segment:       dw 0
old_break_offset:   dw 0
old_break_segment:  dw 0

section .bss nobits alloc noexec write align=4

DosPspSegment:      resw 1
DosBreakFlag:       resb 1

section .note.GNU-stack noalloc noexec nowrite progbits
