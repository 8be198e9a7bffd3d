; Workload 1: a tight ALU-and-branch loop.
; R2 counts the outer passes down from FF; each pass counts R1 down from FFFF
; to 0 and adds every value of R1 into R3.
; Steps: 2 + FF x (1 + FFFF x 3 + 2) + 1 = 50135043 (decimal).
; At the halt: R1 = 0000, R2 = 0000, R3 = FF x (1 + ... + FFFF) mod 10000 = 8000.
        .org 000
start:  R=##0 S=R3                  ; R3 := 0, the sum
        R=#FF S=R2                  ; R2 := FF passes
outer:  R=##FFFF S=R1               ; R1 := FFFF
inner:  L=R3 R=R1 ADD S=R3          ; R3 := R3 + R1
        L=R1 R=#1 SUB S=R1          ; R1 := R1 - 1, sets ZER
        BRF ZER inner               ; on to the next value until R1 is 0
        L=R2 R=#1 SUB S=R2          ; one pass less
        BRF ZER outer
        HALT
