; Workload 3: the loop of alu_loop.asm with 5 passes, for the trace run that
; lists every step with every item selected.
; Steps: 2 + 5 x (1 + FFFF x 3 + 2) + 1 = 983043 (decimal).
; At the halt: R1 = 0000, R2 = 0000, R3 = 5 x 7FFF8000 mod 10000 = 8000.
        .org 000
start:  R=##0 S=R3                  ; R3 := 0, the sum
        R=#5 S=R2                   ; R2 := 5 passes
outer:  R=##FFFF S=R1               ; R1 := FFFF
inner:  L=R3 R=R1 ADD S=R3          ; R3 := R3 + R1
        L=R1 R=#1 SUB S=R1          ; R1 := R1 - 1, sets ZER
        BRF ZER inner               ; on to the next value until R1 is 0
        L=R2 R=#1 SUB S=R2          ; one pass less
        BRF ZER outer
        HALT
