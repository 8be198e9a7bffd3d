; Workload 2: a loop in which every step reads or writes main memory.
; Each pass walks R1 down from 3FF to 0 and adds 1 to every MM word: a read
; request, the read, a write request, the write (4 steps per word). R5 counts
; 2000 passes down.
; Steps: 2 + 2000 x (1 + 400 x 4 + 2) + 1 = 33579011 (decimal).
; At the halt: every MM[a] = its value from mem_loop.mm + 2000, R1 = FFFF,
; R2 = MM[0] = 2000 (the last word written), R5 = 0000.
        .org 000
start:  R=##0 S=R2                  ; R2 := 0
        R=##2000 S=R5               ; R5 := 2000 passes
outer:  R=##3FF S=R1                ; R1 := 3FF, the highest MM address
word:   L=R1 READ                   ; MAR := R1, read request
        L=MM R=#1 ADD S=R2          ; R2 := MM[R1] + 1
        L=R1 R=#1 SUB S=R1 WRITE    ; MAR := R1, write request; R1 := R1 - 1, NEG below 0
        L=R2 BRF NEG word           ; MM[MAR] := R2; next word until R1 went below 0
        L=R5 R=#1 SUB S=R5          ; one pass less
        BRF ZER outer
        HALT
