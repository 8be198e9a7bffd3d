; hello.asm: prints a greeting on the line printer (KOBU.LPT).
; Machine language of examples/isa (see ../isa/ISA.md); numbers in the
; mnemonic comments are decimal unless written 0x.., 'c' is a character code.
; Assemble with
;   torix5-asm hello.asm -o hello.mm
; Each line: the words of one instruction, then the instruction in mnemonic form.
.mm
.org 0000
start:  7100 text       ; LDI R1,#text        R1 := address of the text
loop:   5400 0000       ; LD R0,0(R1)         R0 := next character; Z at the end mark 0000
        D200 done       ; JZ done
        E400            ; OUT R0              print it
        8100 0001       ; ADD R1,#1
        D000 loop       ; JMP loop
done:   F000            ; HALT
;
; The text, one character per word, ended by 0000.
text:   0048 0045 004C 004C 004F 0020 0046 0052 ; HELLO FR
        004F 004D 0020 0054 0048 0045 0020 0054 ; OM THE T
        004F 0052 0049 0058 002D 0035 0021 000D ; ORIX-5!CR
        000A                                    ; LF
        0000                                    ; end of the text
