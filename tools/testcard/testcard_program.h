#pragma once
// The platform's test card as a program of its own, for RunProgram under any host: the 320x200
// mode with eight bars of colours 1 to 8 above eight of colours 9 to 16 and a block of colour 17
// moving along the bottom, one pixel a retrace, until Esc (exit code 0, the keys read printed).
void TestcardProgram();
