// "   DEVICE ?": names a register, bus, memory or group by a selector code.
#pragma once

enum SelectorCode {
    SelGeneralRegister = 0,
    SelPC = 1,
    SelIR = 2,
    SelLBUS = 3,
    SelSBUS = 4,
    SelABUS = 5,
    SelIOBUS = 6,
    SelFSR = 7,
    SelAllRegisters = 8,
    SelRBUS = 9,
    SelCM = 10,
    SelMM = 11,
    SelMAR = 12,
    SelCMAR = 13,
    SelC = 14,
    SelFLAG = 15,
    SelEnd = 16,
    SelGeneralGroup = 17,
    SelBusGroup = 18,
    SelUnknown = 19,
};

// Prompts, reads one answer; registerNumber is written only for SelGeneralRegister.
int selectDevice(int& registerNumber);
