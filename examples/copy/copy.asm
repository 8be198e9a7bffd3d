; copy.asm: copies the cards of the card reader (KOBU.CRD) to the line
; printer (KOBU.LPT), byte for byte, line ends included.
; Reading past the end of the card data stops the machine with an error, so
; the deck ends with an end card: a card that begins with "/*". The program
; stops there; the end card itself is not printed. A "/" that does not begin
; a card, or is not followed by "*", is copied like any other character.
; Machine language of examples/isa (see ../isa/ISA.md); numbers in the
; mnemonic comments are decimal unless written 0x.., 'c' is a character code.
; Assemble with
;   torix5-asm copy.asm -o copy.mm
; Registers: R0 the character, R1 = 1 at the start of a card, R2 the
; character after a "/".
.mm
.org 0000
start:  7100 0001       ; LDI R1,#1           the first card begins
loop:   E000            ; IN R0               R0 := next byte of the deck
        9101 0000       ; CMP R1,#0
        D200 copy       ; JZ copy             inside a card: copy the byte
        9001 002F       ; CMP R0,#'/'
        D300 copy       ; JNZ copy
        E200            ; IN R2               a card that begins with "/": look at the next byte
        9201 002A       ; CMP R2,#'*'
        D200 done       ; JZ done             "/*": the end card
        E400            ; OUT R0              only a "/": print it, then go on with R2
        7800 0000       ; LDI R0,#0(R2)       R0 := R2
copy:   E400            ; OUT R0
        7100 0000       ; LDI R1,#0
        9001 000A       ; CMP R0,#0x0A
        D300 loop       ; JNZ loop            a line feed ends the card
        7100 0001       ; LDI R1,#1
        D000 loop       ; JMP loop
done:   F000            ; HALT
