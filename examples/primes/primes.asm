; primes.asm: the sieve of Eratosthenes. Finds the primes below 200 with a
; table in main memory and prints them, ten to a line, on the line printer.
; Written in the machine language of examples/isa (see ../isa/ISA.md), which
; the .isa line names; numbers are hexadecimal (decimal ones in comments
; say so).
; Assemble with
;   torix5-asm primes.asm -o primes.mm
; sieve+i (i = decimal 0-199) is 0 while i may be prime and 1 once it is a
; multiple of a smaller prime. Registers: R1 = i, R2 = the multiple j, R3 =
; how many numbers stand on the current line.
.mm
.isa ../isa/isa.asm
.org 0000
start:  LDI R0,#0
        LDI R1,#C8              ; decimal 200: clear the table from the top down
clear:  SUB R1,#1
        ST R0,sieve(R1)         ; sieve[i] := 0 (ST leaves the flags of the SUB)
        JNZ clear
        LDI R1,#title
        CALL prstr              ; the title line
        LDI R1,#2               ; i := 2
        LDI R3,#0
next:   LD R0,sieve(R1)         ; Z when i is prime
        JNZ nexti
        LDI R0,#0(R1)           ; print i
        CALL prnum
        ADD R3,#1
        CMP R3,#A               ; decimal 10
        JNZ mark
        CALL newline            ; ten numbers: end the line
        LDI R3,#0
mark:   LDI R2,#0(R1)           ; strike out the multiples 2i, 3i, ... below 200
mloop:  ADD R2,R1
        CMP R2,#C8
        JNN nexti               ; j >= 200: done with i
        LDI R0,#1
        ST R0,sieve(R2)
        JMP mloop
nexti:  ADD R1,#1
        CMP R1,#C8
        JN next
        CMP R3,#0               ; end a line that is not full
        JZ fin
        CALL newline
fin:    HALT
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
; newline: prints CR LF. prstr: prints the text at R1, ended by 0000.
newline: PUSH R0
        LDI R0,#0D
        OUT R0
        LDI R0,#0A
        OUT R0
        POP R0
        RET
prstr:  LD R0,0(R1)
        JZ sdone
        OUT R0
        ADD R1,#1
        JMP prstr
sdone:  RET
;
pow:    2710 03E8 0064 000A 0001 0000           ; powers of ten for prnum, 0 ends them
pad:    0000                                    ; prnum: what a leading 0 prints as
title:  0050 0052 0049 004D 0045 0053 0020 0042 ; PRIMES B
        0045 004C 004F 0057 0020 0032 0030 0030 ; ELOW 200
        000D 000A                               ; CRLF
        0000                                    ; end of the text
.org 0200
sieve:                  ; decimal 200 words, 0200-02C7
