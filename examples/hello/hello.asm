; hello.asm: prints a greeting on the line printer (KOBU.LPT).
; Written in the machine language of examples/isa (see ../isa/ISA.md), which
; the .isa line names; numbers are hexadecimal.
; Assemble with
;   torix5-asm hello.asm -o hello.mm
.mm
.isa ../isa/isa.asm
.org 0000
start:  LDI R1,#text            ; R1 := address of the text
loop:   LD R0,0(R1)             ; R0 := next character; Z at the end mark 0000
        JZ done
        OUT R0                  ; print it
        ADD R1,#1
        JMP loop
done:   HALT
;
; The text, one character per word, ended by 0000.
text:   0048 0045 004C 004C 004F 0020 0046 0052 ; HELLO FR
        004F 004D 0020 0054 0048 0045 0020 0054 ; OM THE T
        004F 0052 0049 0058 002D 0035 0021 000D ; ORIX-5!CR
        000A                                    ; LF
        0000                                    ; end of the text
