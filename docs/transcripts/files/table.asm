.mm
; four words for main memory
        .org 010
table:  0001 0002 0003 ABCD
