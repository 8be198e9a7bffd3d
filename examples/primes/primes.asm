; primes.asm: the sieve of Eratosthenes. Finds the primes below 200 with a
; table in main memory and prints them, ten to a line, on the line printer.
; Machine language of examples/isa (see ../isa/ISA.md); numbers in the
; mnemonic comments are decimal unless written 0x.., 'c' is a character code.
; Assemble with
;   torix5-asm primes.asm -o primes.mm
; sieve+i (i = 0-199) is 0 while i may be prime and 1 once it is a multiple
; of a smaller prime. Registers: R1 = i, R2 = the multiple j, R3 = how many
; numbers stand on the current line.
.mm
.org 0000
start:  7000 0000       ; LDI R0,#0
        7100 00C8       ; LDI R1,#200         clear the table from the top down
clear:  9100 0001       ; SUB R1,#1
        6400 sieve      ; ST R0,sieve(R1)     sieve[i] := 0 (ST leaves the flags of the SUB)
        D300 clear      ; JNZ clear
        7100 title      ; LDI R1,#title
        D100 prstr      ; CALL prstr          the title line
        7100 0002       ; LDI R1,#2           i := 2
        7300 0000       ; LDI R3,#0
next:   5400 sieve      ; LD R0,sieve(R1)     Z when i is prime
        D300 nexti      ; JNZ nexti
        7400 0000       ; LDI R0,#0(R1)       print i
        D100 prnum      ; CALL prnum
        8300 0001       ; ADD R3,#1
        9301 000A       ; CMP R3,#10
        D300 mark       ; JNZ mark
        D100 newline    ; CALL newline        ten numbers: end the line
        7300 0000       ; LDI R3,#0
mark:   7600 0000       ; LDI R2,#0(R1)       strike out the multiples 2i, 3i, ... below 200
mloop:  0600            ; ADD R2,R1
        9201 00C8       ; CMP R2,#200
        D500 nexti      ; JNN nexti           j >= 200: done with i
        7000 0001       ; LDI R0,#1
        6800 sieve      ; ST R0,sieve(R2)
        D000 mloop      ; JMP mloop
nexti:  8100 0001       ; ADD R1,#1
        9101 00C8       ; CMP R1,#200
        D400 next       ; JN next
        9301 0000       ; CMP R3,#0           end a line that is not full
        D200 fin        ; JZ fin
        D100 newline    ; CALL newline
fin:    F000            ; HALT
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
; newline: prints CR LF. prstr: prints the text at R1, ended by 0000.
newline: F800            ; PUSH R0
        7000 000D       ; LDI R0,#0x0D
        E400            ; OUT R0
        7000 000A       ; LDI R0,#0x0A
        E400            ; OUT R0
        FC00            ; POP R0
        F400            ; RET
prstr:  5400 0000       ; LD R0,0(R1)
        D200 sdone      ; JZ sdone
        E400            ; OUT R0
        8100 0001       ; ADD R1,#1
        D000 prstr      ; JMP prstr
sdone:  F400            ; RET
;
pow:    2710 03E8 0064 000A 0001 0000           ; powers of ten for prnum, 0 ends them
pad:    0000                                    ; prnum: what a leading 0 prints as
title:  0050 0052 0049 004D 0045 0053 0020 0042 ; PRIMES B
        0045 004C 004F 0057 0020 0032 0030 0030 ; ELOW 200
        000D 000A                               ; CRLF
        0000                                    ; end of the text
.org 0200
sieve:                  ; 200 words, 0200-02C7
