; copy.asm: copies the cards of the card reader (KOBU.CRD) to the line
; printer (KOBU.LPT), byte for byte, line ends included.
; Reading past the end of the card data stops the machine with an error, so
; the deck ends with an end card: a card that begins with "/*". The program
; stops there; the end card itself is not printed. A "/" that does not begin
; a card, or is not followed by "*", is copied like any other character.
; Written in the machine language of examples/isa (see ../isa/ISA.md), which
; the .isa line names; numbers are hexadecimal, 'c' in a comment is the
; character whose code stands before it.
; Assemble with
;   torix5-asm copy.asm -o copy.mm
; Registers: R0 the character, R1 = 1 at the start of a card, R2 the
; character after a "/".
.mm
.isa ../isa/isa.asm
.org 0000
start:  LDI R1,#1               ; the first card begins
loop:   IN R0                   ; R0 := next byte of the deck
        CMP R1,#0
        JZ copy                 ; inside a card: copy the byte
        CMP R0,#2F              ; '/'
        JNZ copy
        IN R2                   ; a card that begins with "/": look at the next byte
        CMP R2,#2A              ; '*'
        JZ done                 ; "/*": the end card
        OUT R0                  ; only a "/": print it, then go on with R2
        LDI R0,#0(R2)           ; R0 := R2
copy:   OUT R0
        LDI R1,#0
        CMP R0,#0A              ; a line feed ends the card
        JNZ loop
        LDI R1,#1
        JMP loop
done:   HALT
