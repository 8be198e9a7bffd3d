; fib.asm: prints the Fibonacci numbers 1, 1, 2, 3, 5, ... one to a line,
; until the next one no longer fits in a signed word: the ADD that would give
; 46368 overflows, and the machine stops with the OV lamp.
; Written in the machine language of examples/isa (see ../isa/ISA.md), which
; the .isa line names; numbers are hexadecimal (decimal ones in comments
; say so), 'c' in a comment is the character whose code stands before it.
; Assemble with
;   torix5-asm fib.asm -o fib.mm
; Registers: R2 = a, R3 = b, two numbers in a row; R1 the sum's helper.
.mm
.isa ../isa/isa.asm
.org 0000
start:  LDI R2,#0               ; a := 0
        LDI R3,#1               ; b := 1
loop:   LDI R0,#0(R3)           ; print b
        CALL prnum
        CALL newline
        LDI R1,#0(R3)           ; (a, b) := (b, a + b)
        ADD R3,R2               ; stops the machine once a + b passes decimal 32767
        LDI R2,#0(R1)
        JMP loop
;
; prnum: prints R0 (decimal 0-32767) in decimal, right-aligned in six columns.
; R0 is used up; R1-R3 keep their values.
prnum:  PUSH R1
        PUSH R2
        PUSH R3
        LDI R2,#20              ; ' ': a blank in front of the five digits
        OUT R2
        ST R2,pad               ; leading zeros print as blanks
        LDI R1,#0               ; k := 0, the index into pow
pnext:  LD R3,pow(R1)           ; R3 := 10000, 1000, 100, 10, 1; Z after the last
        JZ pdone
        LDI R2,#30              ; '0': count how often the power goes into R0
pcount: CMP R0,R3
        JN pdigit
        SUB R0,R3
        ADD R2,#1
        JMP pcount
pdigit: CMP R2,#30              ; '0'
        JNZ pshow               ; a digit other than 0
        CMP R3,#1
        JZ pshow                ; the last digit shows even when it is 0
        LD R2,pad               ; a 0: blank before the first digit, else '0'
        JMP pput
pshow:  LDI R3,#30              ; '0': from now on zeros show
        ST R3,pad
pput:   OUT R2
        ADD R1,#1
        JMP pnext
pdone:  POP R3
        POP R2
        POP R1
        RET
;
; newline: prints CR LF.
newline: PUSH R0
        LDI R0,#0D
        OUT R0
        LDI R0,#0A
        OUT R0
        POP R0
        RET
;
pow:    2710 03E8 0064 000A 0001 0000           ; powers of ten for prnum, 0 ends them
pad:    0000                                    ; prnum: what a leading 0 prints as
