// The card reader and line printer: the I/O instructions, the transfer one
// step later, the two device files and their errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/engine_fixture.h"

namespace {

const Micro ioInstructionWord{.SPEC = 7};
const std::string noDataReport = errorReport(12, " NO DATA ON I/O DEVICE !");
const std::string ioErrorReport = errorReport(17, " I/O ERROR !");

TEST_F(EngineFileTest, CardBytesArriveOneStepAfterTheInstruction) {
    writeFile("KOBU.CRD", "AB\r\n");
    machine.IR = 0xEC00;
    step(ioInstructionWord);
    EXPECT_EQ(machine.ioState, IoInput);
    EXPECT_TRUE(machine.cardFileOpen);
    // Each step completes the previous input, then starts the next one.
    for (uint16_t expected : {0x0041, 0x0042, 0x000D, 0x000A}) {
        step(ioInstructionWord);
        EXPECT_EQ(machine.IOBUS, expected);
    }
    EXPECT_EQ(output(), "");
    EXPECT_FALSE(machine.stopRequest);
    step(Micro{});
    EXPECT_EQ(output(), noDataReport);
    EXPECT_EQ(machine.IOBUS, 0x000A);   // kept after a transfer without data
    EXPECT_EQ(machine.ioState, IoIdle);
}

TEST_F(EngineFileTest, InputReachesLbusTwoStepsAfterTheInstruction) {
    writeFile("KOBU.CRD", "Z");
    machine.IOBUS = 0x1234;
    machine.IR = 0xEC00;
    step(ioInstructionWord);
    step({.LSRC = 11, .SDST = 1});   // LBUS phase runs before the transfer
    EXPECT_EQ(machine.R[1], 0x1234);
    EXPECT_EQ(machine.IOBUS, 0x005A);
    step({.LSRC = 11, .SDST = 1});
    EXPECT_EQ(machine.R[1], 0x005A);
}

TEST_F(EngineFileTest, ByteHighValuesAndEndMark) {
    writeFile("KOBU.CRD", std::string("\xFF\x00x\x1Ay", 5));
    machine.IR = 0xEC00;
    step(ioInstructionWord);
    for (uint16_t expected : {0x00FF, 0x0000, 0x0078}) {
        step(ioInstructionWord);
        EXPECT_EQ(machine.IOBUS, expected);
    }
    EXPECT_EQ(output(), "");
    // 1A ends the data; the byte after it is never read.
    step(ioInstructionWord);
    EXPECT_EQ(output(), noDataReport);
    EXPECT_EQ(machine.IOBUS, 0x0078);
    step(Micro{});
    EXPECT_EQ(output(), noDataReport);
}

TEST_F(EngineFileTest, CardReadingContinuesAcrossRunsUntilInitialize) {
    writeFile("KOBU.CRD", "PQ");
    machine.IR = 0xEC00;
    step(ioInstructionWord);
    step(Micro{});
    EXPECT_EQ(machine.IOBUS, 0x0050);
    // A later run, at another address: the file is still open.
    machine.CMAR = 0x200;
    step(ioInstructionWord);
    step(Micro{});
    EXPECT_EQ(machine.IOBUS, 0x0051);
    // Initialize closes it; the next input starts again at the beginning.
    initRegisters();
    EXPECT_FALSE(machine.cardFileOpen);
    machine.IR = 0xEC00;
    step(ioInstructionWord);
    step(Micro{});
    EXPECT_EQ(machine.IOBUS, 0x0050);
}

TEST_F(EngineFileTest, MissingCardFileIsRetriedByTheNextInstruction) {
    machine.IR = 0xEC00;
    step(ioInstructionWord);
    EXPECT_EQ(output(), ioErrorReport);
    EXPECT_TRUE(machine.stopRequest);
    EXPECT_FALSE(machine.cardFileOpen);
    EXPECT_EQ(machine.ioState, IoIdle);
    machine.IOBUS = 0x0777;
    step(Micro{});   // no transfer was started
    EXPECT_EQ(machine.IOBUS, 0x0777);
    EXPECT_EQ(output(), "");

    writeFile("KOBU.CRD", "K");
    step(ioInstructionWord);
    step(Micro{});
    EXPECT_EQ(machine.IOBUS, 0x004B);
    EXPECT_EQ(output(), "");
}

TEST_F(EngineFileTest, MissingCardFileLeavesAPendingOutput) {
    machine.IR = 0xED01;
    step(ioInstructionWord);   // output started
    machine.IR = 0xEC00;
    machine.IOBUS = 0x0031;
    step(ioInstructionWord);   // completes the output, then fails to open the reader
    EXPECT_EQ(output(), ioErrorReport);
    EXPECT_EQ(machine.ioState, IoIdle);
    closeDeviceFiles();
    EXPECT_EQ(readFile("KOBU.LPT"), "1");
}

TEST_F(EngineFileTest, UnreadableCardFileIsAnIoError) {
    std::filesystem::create_directory("KOBU.CRD");
    machine.IR = 0xEC00;
    machine.IOBUS = 0x0123;
    step(ioInstructionWord);
    step(Micro{});
    // Either the open or the read fails; both are error 17, and IOBUS stays.
    EXPECT_EQ(output(), ioErrorReport);
    EXPECT_EQ(machine.IOBUS, 0x0123);
    EXPECT_EQ(machine.ioState, IoIdle);
}

TEST_F(EngineFileTest, PrinterGetsOneRawByteFromIobusBits8To15) {
    writeFile("KOBU.LPT", "old contents");
    machine.IR = 0xED01;
    step(ioInstructionWord);
    EXPECT_EQ(machine.ioState, IoOutput);
    EXPECT_TRUE(machine.printerFileOpen);
    flushPrinterFile();
    EXPECT_EQ(readFile("KOBU.LPT"), "");   // created anew on first use
    machine.IOBUS = 0x1241;
    step(Micro{});
    EXPECT_EQ(machine.ioState, IoIdle);
    closeDeviceFiles();
    EXPECT_EQ(readFile("KOBU.LPT"), "A");
    EXPECT_EQ(output(), "");
}

TEST_F(EngineFileTest, CharacterLoadedBySpec5IsPrintedInTheSameStep) {
    // n: ED01; n+1: SPEC 5 puts the character on IOBUS in the LBUS phase,
    // before the transfer phase writes it. Without SPEC 5 the IOBUS of the
    // moment goes out.
    machine.IR = 0xED01;
    machine.R[1] = 0x0D48;   // H
    machine.IOBUS = 0x0021;
    step(ioInstructionWord);
    step({.LSRC = 1, .SPEC = 5});
    step(ioInstructionWord);
    step({.LSRC = 2});
    // Two output instructions in consecutive steps: the second completes the first.
    step(ioInstructionWord);
    machine.IOBUS = 0x000D;
    step(ioInstructionWord);
    machine.IOBUS = 0x000A;
    step(Micro{});
    closeDeviceFiles();
    EXPECT_EQ(readFile("KOBU.LPT"), "HH\r\n");
    EXPECT_EQ(output(), "");
}

TEST_F(EngineFileTest, PrinterFileStaysOpenUntilInitialize) {
    machine.IR = 0xED01;
    machine.IOBUS = 0x0031;
    step(ioInstructionWord);
    step(ioInstructionWord);   // prints 1, starts another output
    step(Micro{});             // prints 1
    machine.IR = 0xED01;
    step(ioInstructionWord);
    machine.IOBUS = 0x0032;
    step(Micro{});
    flushPrinterFile();
    EXPECT_EQ(readFile("KOBU.LPT"), "112");
    initRegisters();
    EXPECT_FALSE(machine.printerFileOpen);
    machine.IR = 0xED01;
    machine.IOBUS = 0x0033;
    step(ioInstructionWord);
    step(Micro{});
    closeDeviceFiles();
    EXPECT_EQ(readFile("KOBU.LPT"), "3");
}

TEST_F(EngineFileTest, UndefinedInstructionsAndDevices) {
    struct Case {
        uint16_t IR;
        int error;
        const char* message;
    };
    const Case cases[] = {
        {0xEC01, 9, " UNDEFINED I/O DEVICE NO. ON IR !"}, {0xED00, 9, " UNDEFINED I/O DEVICE NO. ON IR !"},
        {0xECFF, 9, " UNDEFINED I/O DEVICE NO. ON IR !"}, {0xEE00, 8, " UNDEFINED I/O INSTRUCTION ON IR !"},
        {0x0000, 8, " UNDEFINED I/O INSTRUCTION ON IR !"}, {0x00EC, 8, " UNDEFINED I/O INSTRUCTION ON IR !"},
    };
    writeFile("KOBU.CRD", "data");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.IR);
        for (IoState before : {IoIdle, IoOutput}) {
            machine.ioState = before;
            machine.IR = c.IR;
            machine.fields = decodeMicroWord(encode(ioInstructionWord));
            specialFunction();
            EXPECT_EQ(output(), errorReport(c.error, c.message));
            EXPECT_EQ(machine.ioState, before);
        }
    }
    EXPECT_FALSE(machine.cardFileOpen);
    EXPECT_FALSE(machine.printerFileOpen);
    EXPECT_FALSE(std::filesystem::exists("KOBU.LPT"));
}

TEST_F(EngineFileTest, PrinterFileThatCannotBeCreated) {
    std::filesystem::create_directory("KOBU.LPT");
    machine.IR = 0xED01;
    step(ioInstructionWord);
    EXPECT_EQ(output(), ioErrorReport);
    EXPECT_FALSE(machine.printerFileOpen);
    EXPECT_EQ(machine.ioState, IoIdle);
    // Once it can be created, the next instruction opens it.
    std::filesystem::remove("KOBU.LPT");
    step(ioInstructionWord);
    EXPECT_EQ(output(), "");
    EXPECT_TRUE(machine.printerFileOpen);
}

TEST_F(EngineFileTest, FailedPrinterWritesAreReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_symlink("/dev/full", "KOBU.LPT");
    machine.IR = 0xED01;
    machine.IOBUS = 0x0041;
    step(ioInstructionWord);
    EXPECT_TRUE(machine.printerFileOpen);
    // The printer file is buffered: a short output fails at the flush that
    // ends the console command.
    step(Micro{});
    EXPECT_EQ(output(), "");
    flushPrinterFile();
    EXPECT_EQ(output(), ioErrorReport);
    EXPECT_TRUE(machine.stopRequest);
    // A long output forces the buffer out during the run; the step whose byte
    // is refused reports it and the run stops there.
    machine.stopRequest = false;
    int steps = 0;
    while (!machine.stopRequest && steps < 100000) {
        machine.CMAR = 0;
        step(ioInstructionWord);
        ++steps;
    }
    EXPECT_TRUE(machine.stopRequest);
    EXPECT_EQ(output(), ioErrorReport);
}

}  // namespace
