start:  L=PC R=#1 ADD S=PC READ ; MAR := PC, PC := PC + 1, read request
        L=MM LDIR PASS S=R1     ; IR := MM[MAR], R1 := MM[MAR]
        L=R1 R=#1 SUB S=R2 HALT ; R2 := R1 - 1, flags from it; halt
