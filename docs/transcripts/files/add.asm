start:  L=R1 R=R2 ADD S=R3      ; R3 := R1 + R2, the flags from the sum
        LDFSR                   ; FSR := ZER, NEG, CRY, OVR
        HALT                    ; the run stops here
