; isa.asm: a small machine language for the TORIX-5, written in microcode.
;
; The machine-language programs live in main memory (MM); this microprogram
; fetches their instructions through PC and MAR and carries them out. The
; instruction set is described in ISA.md beside this file.
;
; Program-visible state:  R0-R3 (selected by the IR fields a = bits 4-5 and
; b = bits 6-7), PC, and the condition flags Z N C V, kept in FSR (bits 12-15).
; FSR holds them because every microinstruction that adds (the PC increment
; of the fetch, address arithmetic) changes the machine's own flags.
;
; Registers the microprogram keeps for itself:
;   R4  scratch: results, the value pushed or popped, the printer character
;   R5  the operand: Ra, or the effective value E = w + Ra of a two-word
;       instruction
;   R6  scratch: the I/O instruction words, the saved instruction
;   R7  SP, the stack pointer of CALL, RET, PUSH and POP; the stack grows down
;       from the top of MM, SP points at the last word pushed
;
; Run it from CMAR 000: the reset sets SP to 0400 and PC to 0000.

; ---- the instruction set ---------------------------------------------------
; The instructions this microcode carries out, declared for torix5-asm: a
; program in MM names this file (.isa ../isa/isa.asm) and is written in these
; mnemonics; torix5-asm -d PROG.mm --isa isa.asm shows an image in them.
; Each .instr gives a name and its operands, the encoding (the 16 bits of
; the first word, then those of the second word if there is one: 0 and 1 are
; fixed, a letter marks the bits of the operand written with that letter) and
; the label of the microcode that carries the instruction out. torix5-asm
; checks that no two encodings overlap, and that for every first word an
; instruction can have, the dispatch at decode leads to its label.
        .decode decode                  ; IR holds the instruction here
        .regs   R0 R1 R2 R3             ; the register operands Ra and Rb, codes 0-3

;       name operands          first word            second word
        .instr ADD  Rb,Ra     = 0000 aabb 0000 0000                        -> arith
        .instr SUB  Rb,Ra     = 0001 aabb 0000 0000                        -> arith
        .instr CMP  Rb,Ra     = 0001 aabb 0000 0001                        -> arith
        .instr AND  Rb,Ra     = 0010 aabb 0000 0000                        -> logic
        .instr TST  Rb,Ra     = 0010 aabb 0000 0001                        -> logic
        .instr OR   Rb,Ra     = 0011 aabb 0000 0000                        -> logic
        .instr XOR  Rb,Ra     = 0100 aabb 0000 0000                        -> logic
; The operand E = w + Ra of a two-word instruction; "(Ra)" left out is a = 0,
; no index.
        .instr LD   Rb,w[(Ra)]  = 0101 aabb 0000 0000  wwww wwww wwww wwww -> load
        .instr ST   Rb,w[(Ra)]  = 0110 aabb 0000 0000  wwww wwww wwww wwww -> store
        .instr LDI  Rb,#w[(Ra)] = 0111 aabb 0000 0000  wwww wwww wwww wwww -> loadimm
        .instr ADD  Rb,#w[(Ra)] = 1000 aabb 0000 0000  wwww wwww wwww wwww -> arithw
        .instr SUB  Rb,#w[(Ra)] = 1001 aabb 0000 0000  wwww wwww wwww wwww -> arithw
        .instr CMP  Rb,#w[(Ra)] = 1001 aabb 0000 0001  wwww wwww wwww wwww -> arithw
        .instr AND  Rb,#w[(Ra)] = 1010 aabb 0000 0000  wwww wwww wwww wwww -> logicw
        .instr TST  Rb,#w[(Ra)] = 1010 aabb 0000 0001  wwww wwww wwww wwww -> logicw
        .instr OR   Rb,#w[(Ra)] = 1011 aabb 0000 0000  wwww wwww wwww wwww -> logicw
        .instr XOR  Rb,#w[(Ra)] = 1100 aabb 0000 0000  wwww wwww wwww wwww -> logicw
; Jumps: the target w is the second word.
        .instr JMP  w         = 1101 0000 0000 0000  wwww wwww wwww wwww   -> jmp
        .instr CALL w         = 1101 0001 0000 0000  wwww wwww wwww wwww   -> call
        .instr JZ   w         = 1101 0010 0000 0000  wwww wwww wwww wwww   -> jz
        .instr JNZ  w         = 1101 0011 0000 0000  wwww wwww wwww wwww   -> jnz
        .instr JN   w         = 1101 0100 0000 0000  wwww wwww wwww wwww   -> jn
        .instr JNN  w         = 1101 0101 0000 0000  wwww wwww wwww wwww   -> jnn
        .instr JC   w         = 1101 0110 0000 0000  wwww wwww wwww wwww   -> jc
        .instr JNC  w         = 1101 0111 0000 0000  wwww wwww wwww wwww   -> jnc
        .instr JV   w         = 1101 1000 0000 0000  wwww wwww wwww wwww   -> jv
        .instr JNV  w         = 1101 1001 0000 0000  wwww wwww wwww wwww   -> jnv
; Devices and shifts; nn is the shift count, 00-FF.
        .instr IN   Rb        = 1110 00bb 0000 0000                        -> in
        .instr OUT  Rb        = 1110 01bb 0000 0000                        -> out
        .instr SHL  Rb,nn     = 1110 10bb nnnn nnnn                        -> shl
        .instr SHR  Rb,nn     = 1110 11bb nnnn nnnn                        -> shr
; Control and the stack.
        .instr HALT           = 1111 0000 0000 0000                        -> halt
        .instr RET            = 1111 0100 0000 0000                        -> ret
        .instr PUSH Rb        = 1111 10bb 0000 0000                        -> push
        .instr POP  Rb        = 1111 11bb 0000 0000                        -> pop

; ---- reset and instruction fetch -----------------------------------------
        .org 000
reset:  L=0 R=##0400 PASS S=R7          ; SP := 0400: empty stack, first push at 03FF
        L=0 R=0 PASS S=PC               ; PC := 0000: a program starts at address 0
fetch:  L=PC R=#1 ADD S=PC READ         ; MAR := PC, read; PC := PC + 1
        L=MM LDIR                       ; IR := the instruction word
decode: DISP03 optab                    ; to its operation code (IR bits 0-3); the
                                        ; dispatch sees IR one step after the load

; ---- the two stops besides HALT --------------------------------------------
overflow: OVHALT JUMP fetch             ; ADD or SUB overflowed: the OV lamp; a
                                        ; continued run goes on with the next instruction
illegal: HALT JUMP illegal              ; an undefined instruction (DA-DF): the machine
                                        ; stops with CMAR at this word, 006

; ---- operation codes: one entry each ---------------------------------------
        .org 010
optab:  L=0 R=R(IR45) PASS S=R5 JUMP arith     ; 0  ADD  Rb,Ra
        L=0 R=R(IR45) PASS S=R5 JUMP arith     ; 1  SUB  Rb,Ra
        L=0 R=R(IR45) PASS S=R5 JUMP logic     ; 2  AND  Rb,Ra
        L=0 R=R(IR45) PASS S=R5 JUMP logic     ; 3  OR   Rb,Ra
        L=0 R=R(IR45) PASS S=R5 JUMP logic     ; 4  XOR  Rb,Ra
        JUMP load                              ; 5  LD   Rb,w(Ra)
        JUMP store                             ; 6  ST   Rb,w(Ra)
        JUMP loadimm                           ; 7  LDI  Rb,#w(Ra)
        JUMP arithw                            ; 8  ADD  Rb,#w(Ra)
        JUMP arithw                            ; 9  SUB  Rb,#w(Ra)
        JUMP logicw                            ; A  AND  Rb,#w(Ra)
        JUMP logicw                            ; B  OR   Rb,#w(Ra)
        JUMP logicw                            ; C  XOR  Rb,#w(Ra)
        DISP47 jtab                            ; D  jumps and CALL: condition in IR bits 4-7
        DISP45 etab                            ; E  IN, OUT, SHL, SHR: kind in IR bits 4-5
        DISP45 ftab                            ; F  HALT, RET, PUSH, POP: kind in IR bits 4-5

; ---- group E: devices and shifts, register Rb ------------------------------
        .org 020
etab:
in:     CALL getc                              ; E0 IN Rb: the next card byte
        L=R4 PASS S=R(IR67) JUMP fetch
        .org 024
out:    L=R(IR67) PASS S=R4 CALL putc          ; E1 OUT Rb: print its low byte
        JUMP fetch
        .org 028
shl:    L=IR PASS S=R4                         ; E2 SHL Rb,n: n = IR bits 8-15
        R=R4 LDC                               ; C := n
shlloop: BRT C0 fetch                          ; shifted n times: next instruction
        L=R(IR67) PASS SHL S=R(IR67) DECC JUMP shlloop
        .org 02C
shr:    L=IR PASS S=R4                         ; E3 SHR Rb,n: logical, zeros come in
        R=R4 LDC
shrloop: BRT C0 fetch
        L=R(IR67) PASS SHR S=R(IR67) DECC JUMP shrloop

; ---- group F: control, register Rb -----------------------------------------
        .org 030
ftab:
halt:   HALT JUMP fetch                        ; F0 HALT: the run stops; a continued run
                                               ; goes on with the next instruction
        .org 034
ret:    CALL spop                              ; F1 RET: PC := the word on the stack
        L=R4 PASS S=PC JUMP fetch
        .org 038
push:   L=R(IR67) PASS S=R4 CALL spush         ; F2 PUSH Rb
        JUMP fetch
        .org 03C
pop:    CALL spop                              ; F3 POP Rb
        L=R4 PASS S=R(IR67) JUMP fetch

; ---- group D: jumps, four microinstructions per condition ------------------
; The flags are tested in FSR: an AND with the flag's bit sets the machine's
; ZER when the flag is clear, and the step after branches on that ZER. The
; jump reads the target w while it branches; a jump not taken skips w.
        .org 040
jtab:
jmp:    L=PC READ                              ; D0 JMP w
        L=MM PASS S=PC JUMP fetch
        .org 044
call:   L=PC READ                              ; D1 CALL w
        L=MM PASS S=R5                         ; R5 := w
        L=PC R=0 ADD ONEIN S=R4 CALL spush     ; push the return address PC + 1
                                               ; (carry-in 1: ADRS holds the target)
        L=R5 PASS S=PC JUMP fetch
        .org 048
jz:     L=FSR R=#8 AND                         ; D2 JZ w: jump when Z = 1
        L=PC READ BRT ZER skip
        L=MM PASS S=PC JUMP fetch
        .org 04C
jnz:    L=FSR R=#8 AND                         ; D3 JNZ w: jump when Z = 0
        L=PC READ BRF ZER skip
        L=MM PASS S=PC JUMP fetch
        .org 050
jn:     L=FSR R=#4 AND                         ; D4 JN w: jump when N = 1
        L=PC READ BRT ZER skip
        L=MM PASS S=PC JUMP fetch
        .org 054
jnn:    L=FSR R=#4 AND                         ; D5 JNN w: jump when N = 0
        L=PC READ BRF ZER skip
        L=MM PASS S=PC JUMP fetch
        .org 058
jc:     L=FSR R=#2 AND                         ; D6 JC w: jump when C = 1
        L=PC READ BRT ZER skip
        L=MM PASS S=PC JUMP fetch
        .org 05C
jnc:    L=FSR R=#2 AND                         ; D7 JNC w: jump when C = 0
        L=PC READ BRF ZER skip
        L=MM PASS S=PC JUMP fetch
        .org 060
jv:     L=FSR R=#1 AND                         ; D8 JV w: jump when V = 1
        L=PC READ BRT ZER skip
        L=MM PASS S=PC JUMP fetch
        .org 064
jnv:    L=FSR R=#1 AND                         ; D9 JNV w: jump when V = 0
        L=PC READ BRF ZER skip
        L=MM PASS S=PC JUMP fetch
        .org 068
        JUMP illegal                           ; DA-DF: undefined
        .org 06C
        JUMP illegal
        .org 070
        JUMP illegal
        .org 074
        JUMP illegal
        .org 078
        JUMP illegal
        .org 07C
        JUMP illegal

; ---- operand of a two-word instruction: R5 := E = w + Ra (w alone for a = 0)
; Subroutine; PC ends past w.
        .org 080
otab:   RETURN                                 ; a = 0: no index
        .org 084
        L=R5 R=R(IR45) ADD S=R5 RETURN         ; a = 1: w + R1
        .org 088
        L=R5 R=R(IR45) ADD S=R5 RETURN         ; a = 2: w + R2
        .org 08C
        L=R5 R=R(IR45) ADD S=R5 RETURN         ; a = 3: w + R3

        .org 090
operand: L=PC R=#1 ADD S=PC READ               ; MAR := PC, the address of w; PC := PC + 1
        L=MM PASS S=R5 DISP45 otab             ; R5 := w; on to the index of field a

; ---- arithmetic: ADD and SUB -----------------------------------------------
; The ALU function comes from IR bits 1-3 (ALUIR), so one path serves both,
; in the register and the immediate forms. IR bit 15 set asks for the
; compare form: flags only, no result, no overflow stop.
arithw: CALL operand                           ; R5 := E
arith:  L=IR R=#1 AND                          ; ZER := 1 unless IR bit 15 is set
        L=R(IR67) R=R5 ALUIR S=R4 LDFSR BRF ZER fetch  ; R4 := Rb op R5, flags to FSR
        BRT OVR overflow                       ; signed overflow: Rb keeps its value
        L=R4 PASS S=R(IR67) JUMP fetch

; ---- logic: AND, OR and XOR ------------------------------------------------
; Z and N come from the result, C and V are cleared: an ADD of 0 to the
; result sets the machine's flags that way before they go to FSR.
logicw: CALL operand
logic:  L=IR R=#1 AND
        L=R(IR67) R=R5 ALUIR S=R4 BRF ZER logicflags   ; R4 := Rb op R5
        L=R4 PASS S=R(IR67)
logicflags: L=R4 R=0 ADD LDFSR JUMP fetch

; ---- loads and stores ------------------------------------------------------
load:   CALL operand
        L=R5 READ                              ; MAR := E, read
        L=MM R=0 ADD S=R(IR67) LDFSR JUMP fetch        ; Rb := MM[E]; Z, N from it, C, V cleared
store:  CALL operand
        L=R5 WRITE                             ; MAR := E, write
        L=R(IR67) JUMP fetch                   ; MM[E] := Rb, the LBUS after the request
loadimm: CALL operand
        L=R5 PASS S=R(IR67) JUMP fetch         ; Rb := E; flags unchanged

skip:   L=PC R=0 ADD ONEIN S=PC JUMP fetch     ; a jump not taken: PC past w

; ---- subroutines -----------------------------------------------------------
; spush: SP := SP - 1, MM[SP] := R4.
spush:  L=R7 R=#1 SUB S=R7
        L=R7 WRITE
        L=R4 RETURN

; spop: R4 := MM[SP], SP := SP + 1.
spop:   L=R7 R=#1 ADD S=R7 READ
        L=MM PASS S=R4 RETURN

; getc: R4 := the next byte of the card reader (00-FF). IR is loaded with the
; input instruction EC00 for the transfer and then given back its instruction.
getc:   L=IR PASS S=R6                         ; keep the instruction
        L=0 R=##EC00 PASS S=R4
        L=R4 LDIR                              ; IR := EC00
        IOEXEC                                 ; start the input
        L=R6 LDIR                              ; the byte reaches IOBUS in this step; IR back
        L=IOBUS PASS S=R4 RETURN

; putc: prints the low byte of R4. IR keeps the output instruction ED01.
putc:   L=0 R=##ED01 PASS S=R6
        L=R6 LDIR                              ; IR := ED01
        IOEXEC                                 ; start the output
        L=R4 LDIO RETURN                       ; IOBUS := R4; bits 8-15 are printed in this step
