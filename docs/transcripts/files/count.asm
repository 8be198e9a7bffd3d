; counts R1 down from 3 to 0, then halts
start:  R=#3 S=R1               ; R1 := 3
loop:   L=R1 R=#1 SUB S=R1      ; R1 := R1 - 1, sets ZER
        BRF ZER loop            ; back to loop while that ZER is 0
        HALT
