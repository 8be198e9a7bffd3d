; copies the card reader's bytes to the line printer until no data is left
        R=##EC00 PASS S=R4      ; R4 := EC00, input from device 00
        R=##ED01 PASS S=R5      ; R5 := ED01, output to device 01
next:   L=R4 LDIR               ; IR := EC00
        IOEXEC                  ; start the input
        L=R5 LDIR               ; the byte reaches IOBUS; IR := ED01
        IOEXEC                  ; start the output
        JUMP next               ; the byte on IOBUS is printed
