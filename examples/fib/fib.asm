; fib.asm: prints the Fibonacci numbers 1, 1, 2, 3, 5, ... one to a line,
; until the next one no longer fits in a signed word: the ADD that would give
; 46368 overflows, and the machine stops with the OV lamp.
; Machine language of examples/isa (see ../isa/ISA.md); numbers in the
; mnemonic comments are decimal unless written 0x.., 'c' is a character code.
; Assemble with
;   torix5-asm fib.asm -o fib.mm
; Registers: R2 = a, R3 = b, two numbers in a row; R1 the sum's helper.
.mm
.org 0000
start:  7200 0000       ; LDI R2,#0           a := 0
        7300 0001       ; LDI R3,#1           b := 1
loop:   7C00 0000       ; LDI R0,#0(R3)       print b
        D100 prnum      ; CALL prnum
        D100 newline    ; CALL newline
        7D00 0000       ; LDI R1,#0(R3)       (a, b) := (b, a + b)
        0B00            ; ADD R3,R2           stops the machine once a + b passes 32767
        7600 0000       ; LDI R2,#0(R1)
        D000 loop       ; JMP loop
;
; prnum: prints R0 (0-32767) in decimal, right-aligned in six columns.
; R0 is used up; R1-R3 keep their values.
prnum:  F900            ; PUSH R1
        FA00            ; PUSH R2
        FB00            ; PUSH R3
        7200 0020       ; LDI R2,#' '         a blank in front of the five digits
        E600            ; OUT R2
        6200 pad        ; ST R2,pad           leading zeros print as blanks
        7100 0000       ; LDI R1,#0           k := 0, the index into pow
pnext:  5700 pow        ; LD R3,pow(R1)       R3 := 10000, 1000, 100, 10, 1; Z after the last
        D200 pdone      ; JZ pdone
        7200 0030       ; LDI R2,#'0'         count how often the power goes into R0
pcount: 1C01            ; CMP R0,R3
        D400 pdigit     ; JN pdigit
        1C00            ; SUB R0,R3
        8200 0001       ; ADD R2,#1
        D000 pcount     ; JMP pcount
pdigit: 9201 0030       ; CMP R2,#'0'
        D300 pshow      ; JNZ pshow           a digit other than 0
        9301 0001       ; CMP R3,#1
        D200 pshow      ; JZ pshow            the last digit shows even when it is 0
        5200 pad        ; LD R2,pad           a 0: blank before the first digit, else '0'
        D000 pput       ; JMP pput
pshow:  7300 0030       ; LDI R3,#'0'         from now on zeros show
        6300 pad        ; ST R3,pad
pput:   E600            ; OUT R2
        8100 0001       ; ADD R1,#1
        D000 pnext      ; JMP pnext
pdone:  FF00            ; POP R3
        FE00            ; POP R2
        FD00            ; POP R1
        F400            ; RET
;
; newline: prints CR LF.
newline: F800            ; PUSH R0
        7000 000D       ; LDI R0,#0x0D
        E400            ; OUT R0
        7000 000A       ; LDI R0,#0x0A
        E400            ; OUT R0
        FC00            ; POP R0
        F400            ; RET
;
pow:    2710 03E8 0064 000A 0001 0000           ; powers of ten for prnum, 0 ends them
pad:    0000                                    ; prnum: what a leading 0 prints as
