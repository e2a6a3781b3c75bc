// The command table checked against the command reference's own wording:
// the lists below are copied verbatim from it (UTF-8, marked runs in braces)
// and parsed here independently of the generator, so a mistyped byte in the
// generated data, or a slip in the generator's parsing, fails a test.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/command_numbers.h"
#include "core/command_table.h"
#include "numbers/errors.h"

namespace {

// Compares the command table with lists copied from the reference, then checks lookup by name,
// handler binding, error texts and the command number constants. The lists pass through a small
// parser: split cuts them up, codes reads opcodes, and resolve turns command names and ranges into
// numbers with the help of listing_names. The data tests collect the results in vectors indexed by
// command number, where a command no list mentions keeps a default, and compare each table entry
// with them. Handlers are shared state in the table, so the binding tests reset them before and
// after each run.
struct FlagGroup {
    int flags;
    const char *commands;
};
// One argument type with its commands. A command in none of the groups is expected to have
// ARG_NONE, so leaving one out is itself a statement about it.
struct ArgTypeGroup {
    int arg_type;
    const char *commands;
};
// Commands that share both an argument count and a mask of accepted kinds. A command in no group
// is expected to have 0 for both.
struct CountGroup {
    // Can be -1 as well as a plain count, so it has to stay signed.
    int arg_count;
    int kind_mask;
    const char *commands;
};
// The command is written as its name and its number in parentheses, and the alias test checks the
// two against each other through the listing.
struct AliasRow {
    const char *alias;
    const char *command;
};

// Entries are separated by a semicolon and a space, and each has its number, one space and the
// name. Only the first space divides them, since names such as "GTO ." contain spaces too. Braces
// enclose characters stored with 128 added. The numbers must run from 0 without a gap, because a
// name's position serves as its command number.
const char *const kNameListing = R"(0 CLX; 1 ENT{E}R; 2 X<>Y; 3 R↓; 4 +/-; 5 ÷; 6 ×; 7 -; 8 +; 9 LASTX; 10 (no name); 11 (no name); 12 SIN; 13 COS; 14 TAN; 15 ASIN; 16 ACOS; 17 ATAN; 18 LOG; 19 10↑X; 20 LN; 21 E↑X; 22 SQRT; 23 X↑2; 24 1/X; 25 Y↑X; 26 %; 27 PI; 28 C{OM}PL{E}X; 29 STO; 30 STO÷; 31 STO×; 32 STO-; 33 STO+; 34 RCL; 35 RCL÷; 36 RCL×; 37 RCL-; 38 RCL+; 39 FIX; 40 SCI; 41 ENG; 42 ALL; 43 {NULL}; 44 ASTO; 45 ARCL; 46 CLA; 47 DEG; 48 RAD; 49 GRAD; 50 RECT; 51 POLAR; 52 SIZE; 53 QUIET; 54 C{PX}RES; 55 R{EAL}RES; 56 KEY{ASN}; 57 LCLBL; 58 RDX.; 59 RDX,; 60 CLΣ; 61 CLP; 62 CLV; 63 CLST; 64 CLRG; 65 DEL; 66 CLK{E}Y{S}; 67 CLLCD; 68 CLM{E}N{U}; 69 CLALL; 70 →DEG; 71 →RAD; 72 →HR; 73 →HMS; 74 →REC; 75 →POL; 76 IP; 77 FP; 78 RND; 79 ABS; 80 SIGN; 81 MOD; 82 SF; 83 CF; 84 FS?; 85 FC?; 86 FS?C; 87 FC?C; 88 COMB; 89 PERM; 90 N!; 91 GAM{MA}; 92 RAN; 93 SEED; 94 LBL; 95 RTN; 96 INPUT; 97 VIEW; 98 AVIEW; 99 XEQ; 100 PROM{PT}; 101 PSE; 102 ISG; 103 DSE; 104 AIP; 105 XTOA; 106 AGRA{PH}; 107 PIXEL; 108 BEEP; 109 TONE; 110 MVAR; 111 VARM{ENU}; 112 GETK{EY}; 113 MENU; 114 KEYG; 115 KEYX; 116 X=0?; 117 X≠0?; 118 X<0?; 119 X>0?; 120 X≤0?; 121 X≥0?; 122 X=Y?; 123 X≠Y?; 124 X<Y?; 125 X>Y?; 126 X≤Y?; 127 X≥Y?; 128 PRΣ; 129 PRP; 130 PRV; 131 PRST{K}; 132 PRA; 133 PRX; 134 PRUSR; 135 LIST; 136 ADV; 137 PRLCD; 138 DELAY; 139 P{R}ON; 140 P{R}OFF; 141 MAN; 142 NORM; 143 TRACE; 144 Σ+; 145 Σ-; 146 GTO; 147 END; 148 (no name); 149 (no name); 150 RUN; 151 SST; 152 GTO .; 153 GTO ..; 154 STOP; 155 NEW{MAT}; 156 R↑; 157 RE{A}L?; 158 CPX?; 159 STR?; 160 MAT?; 161 DIM?; 162 AS{SI}GN; 163 (no name); 164 (no name); 165 (no name); 166 (no name); 167 (no name); 168 (no name); 169 (no name); 170 (no name); 171 (no name); 172 (no name); 173 (no name); 174 (no name); 175 (no name); 176 (no name); 177 (no name); 178 (no name); 179 (no name); 180 (no name); 181 (no name); 182 ON; 183 OFF; 184 KEY 1 GTO; 185 KEY 2 GTO; 186 KEY 3 GTO; 187 KEY 4 GTO; 188 KEY 5 GTO; 189 KEY 6 GTO; 190 KEY 7 GTO; 191 KEY 8 GTO; 192 KEY 9 GTO; 193 KEY 1 XEQ; 194 KEY 2 XEQ; 195 KEY 3 XEQ; 196 KEY 4 XEQ; 197 KEY 5 XEQ; 198 KEY 6 XEQ; 199 KEY 7 XEQ; 200 KEY 8 XEQ; 201 KEY 9 XEQ; 202 (no name); 203 STO; 204 ΣREG; 205 ΣR{E}G?; 206 CLD; 207 ACOSH; 208 ALEN{G}; 209 ALLΣ; 210 AND; 211 AOFF; 212 AON; 213 AROT; 214 ASHF; 215 ASINH; 216 AT{A}NH; 217 ATOX; 218 BASE+; 219 BASE-; 220 BASE×; 221 BASE÷; 222 B{ASE}+/-; 223 BEST; 224 BINM; 225 BIT?; 226 BST; 227 CORR; 228 COSH; 229 CROSS; 230 CUST{OM}; 231 DECM; 232 DELR; 233 DET; 234 DIM; 235 DOT; 236 EDIT; 237 EDITN; 238 EXITA{LL}; 239 EXPF; 240 E↑X-{1}; 241 FCSTX; 242 FCSTY; 243 FNRM; 244 GETM; 245 GROW; 246 HEXM; 247 HMS+; 248 HMS-; 249 I+; 250 I-; 251 INDEX; 252 INSR; 253 INTEG; 254 INV{RT}; 255 J+; 256 J-; 257 LINF; 258 LINΣ; 259 LN1+{X}; 260 LOGF; 261 MEAN; 262 NOT; 263 OCTM; 264 OLD; 265 OR; 266 P{GM}SLV; 267 P{GM}INT; 268 POSA; 269 PUTM; 270 PWRF; 271 RCLEL; 272 RCLIJ; 273 RNRM; 274 ROTXY; 275 RSUM; 276 R<>R; 277 SDEV; 278 SINH; 279 SLOPE; 280 SOLVE; 281 STOEL; 282 STOIJ; 283 SUM; 284 TANH; 285 TRANS; 286 UVEC; 287 WM{EA}N; 288 WRAP; 289 X<>; 290 XOR; 291 YINT; 292 →DEC; 293 →OCT; 294 ←; 295 ↑; 296 ↓; 297 →; 298 %CH; 299 SIMQ; 300 MATA; 301 MATB; 302 MATX; 303 GOTO{ Row}; 304 GOTO Column; 305 A...F; 306 CLALL; 307 P{GM}SLV; 308 P{GM}INT; 309 STO; 310 SOLVE; 311 [MAX]; 312 [MIN]; 313 [F{I}ND]; 314 XROM; 315 ACCEL; 316 LOCAT; 317 H{EA}D{I}NG; 318 ADATE; 319 ATIME; 320 AT{IME}24; 321 CL{K}12; 322 CL{K}24; 323 DATE; 324 DATE+; 325 DDAYS; 326 DMY; 327 DOW; 328 MDY; 329 TIME; 330 FPT{E}ST; 331 LSTO; 332 SST↑; 333 SST→; 334 WSIZE; 335 WS{I}Z{E}?; 336 YMD; 337 BS{I}GN{ED}; 338 BWR{A}P; 339 BR{E}S{E}T; 340 G{E}TK{EY}1; 341 G{E}TK{EY}A; 342 LASTO; 343 LCLV; 344 ANUM; 345 X<>F; 346 RCLFLAG; 347 STOFLAG; 348 FUNC; 349 ERRMSG; 350 ERRNO; 351 RTNYES; 352 RTNNO; 353 RTNERR; 354 STRACE; 355 4STK; 356 L4STK; 357 NSTK; 358 LNSTK; 359 DEPTH; 360 DROP; 361 DR{O}PN; 362 DUP; 363 DUPN; 364 PICK; 365 UNPICK; 366 R↓N; 367 R↑N; 368 NOP; 369 FMA; 370 P{GM}M{E}NU; 371 (no name); 372 PGMVAR; 373 V{AR}MN{U}1; 374 X2LINE; 375 A2LINE; 376 A2+LINE; 377 RC{OM}P{L}X; 378 PC{OM}P{L}X; 379 SKIP; 380 C{PX}M{A}T?; 381 TYP{E}?; 382 A...F; 383 DROP; 384 PRR{E}G; 385 CSLD?; 386 C.LN1+X; 387 C.E↑X-1; 388 G{E}TMI; 389 PUTMI; 390 GETLI; 391 PUTLI; 392 LOCK; 393 UNL{OC}K; 394 IDENT; 395 XSTR; 396 XASTO; 397 LXASTO; 398 XVIEW; 399 APPEND; 400 EXTEND; 401 SUBSTR; 402 LENGTH; 403 HEAD; 404 REV; 405 POS; 406 S→N; 407 N→S; 408 NN→S; 409 C→N; 410 N→C; 411 LIST?; 412 NEWLIST; 413 →LIST; 414 LIST→; 415 X=?; 416 X≠?; 417 X<?; 418 X>?; 419 X≤?; 420 X≥?; 421 0=?; 422 0≠?; 423 0<?; 424 0>?; 425 0≤?; 426 0≥?; 427 ΣN; 428 ΣX; 429 ΣX2; 430 ΣY; 431 ΣY2; 432 ΣXY; 433 ΣL{N}X; 434 ΣL{N}X2; 435 ΣL{N}Y; 436 ΣL{N}Y2; 437 ΣL{N}XL{N}Y; 438 ΣXL{N}Y; 439 ΣYL{N}X; 440 PARSE; 441 UNPARSE; 442 EVAL; 443 EQN?; 444 STD; 445 COMP; 446 GTOL; 447 XEQL; 448 GSTO; 449 GRCL; 450 SVAR; 451 GETITEM; 452 =; 453 ≠; 454 <; 455 >; 456 ≤; 457 ≥; 458 &&; 459 ||; 460 ^^; 461 !; 462 IF?; 463 TR{U}NC; 464 DD{A}YSC; 465 GETEQN; 466 →PAR; 467 FSTART; 468 FST{AC}K; 469 PUTITEM; 470 EV{A}LN; 471 EVAL; 472 E{QN}SLV; 473 E{QN}INT; 474 E{QN}SLV; 475 E{QN}INT; 476 EQNVAR; 477 E{QN}M{E}NU; 478 E{QN}MN{U}1; 479 SPPV; 480 SPFV; 481 USPV; 482 USFV; 483 $N; 484 $I%YR; 485 $PV; 486 $PMT; 487 $FV; 488 RAISE; 489 D{I}R{E}CT; 490 NUM{ERIC}; 491 (no name); 492 CONV{ERT}; 493 UBASE; 494 UVAL; 495 UFACT; 496 →UNI{T}; 497 UNI{T}→; 498 N+U; 499 UNIT?; 500 CRDIR; 501 PGDIR; 502 RENAME; 503 CHDIR; 504 UPDIR; 505 HOME; 506 PATH; 507 R{EF}MOVE; 508 R{EF}COPY; 509 R{EF}FIND; 510 PRALL; 511 WIDTH; 512 HEIGHT; 513 H{EA}D{E}R; 514 ROW+; 515 ROW-; 516 COL+; 517 COL-; 518 GETDS; 519 SETDS; 520 1LINE; 521 NLINE; 522 LTOP; 523 ATOP; 524 HFL{A}G{S}; 525 HPOL{AR}; 526 STK; 527 DIRS; 528 DIR.FCN; 529 UNITS; 530 UNIT.FCN; 531 PLOT.M; 532 TVM; 533 EQN; 534 EQN.FCN; 535 N; 536 I%YR; 537 PV; 538 PMT; 539 FV; 540 P/YR; 541 BEGIN; 542 END; 543 CLEAR; 544 RESET; 545 AM{O}RT; 546 #P; 547 INT; 548 PRIN; 549 BAL; 550 NEXT; 551 FIRST; 552 LAST; 553 INCR; 554 GO; 555 PGM{PLOT}; 556 EQN{PLOT}; 557 PAR{A}M; 558 XAXIS; 559 YAXIS; 560 C{O}NST; 561 VIEW{.P}; 562 XMIN; 563 XMAX; 564 YMIN; 565 YMAX; 566 SCAN; 567 PLOT; 568 LINE; 569 LIFE)";
// Each item is a decimal command number and a hexadecimal byte. The table keeps such a code in the
// second opcode byte with 0 in the first, so "0 77" is expected as 0x00, 0x77 for command 0.
const char *const kOneByteCodes = R"(0 77; 1 83; 2 71; 3 75; 4 54; 5 43; 6 42; 7 41; 8 40; 9 76; 12 59; 13 5A; 14 5B; 15 5C; 16 5D; 17 5E; 18 56; 19 57; 20 50; 21 55; 22 52; 23 51; 24 60; 25 53; 26 4C; 27 72; 29 91; 30 95; 31 94; 32 93; 33 92; 34 90; 39 9C; 40 9D; 41 9E; 44 9A; 45 9B; 46 87; 47 80; 48 81; 49 82; 60 70; 63 73; 64 8A; 70 6B; 71 6A; 72 6D; 73 6C; 74 4E; 75 4F; 76 68; 77 69; 78 6E; 79 61; 80 7A; 81 4B; 82 A8; 83 A9; 84 AC; 85 AD; 86 AA; 87 AB; 90 62; 94 CF; 95 85; 97 98; 98 7E; 99 AE; 100 8E; 101 89; 102 96; 103 97; 108 86; 109 9F; 116 67; 117 63; 118 66; 119 64; 120 7B; 122 78; 123 79; 124 44; 125 45; 126 46; 136 8F; 144 47; 145 48; 154 84; 156 74; 183 8D; 204 99; 206 7F; 211 8B; 212 8C; 214 88; 240 58; 247 49; 248 4A; 259 65; 261 7C; 277 7D; 289 CE; 292 5F; 293 6F; 298 4D; 368 F0.)";
// The first byte of each pair must lie between A0 and A7. A command listed here may not be in the
// one-byte or the F2 list as well.
const char *const kTwoByteCodes = R"(28 A0 72; 42 A2 5D; 50 A2 5A; 51 A2 59; 54 A2 6A; 55 A2 6B; 56 A2 63; 57 A2 64; 58 A2 5B; 59 A2 5C; 66 A2 62; 67 A7 63; 68 A2 6D; 88 A0 6F; 89 A0 70; 91 A0 74; 92 A0 71; 93 A0 73; 104 A6 31; 105 A6 6F; 106 A7 64; 107 A7 65; 112 A2 6E; 113 A2 5E; 121 A2 5F; 127 A2 60; 128 A7 52; 131 A7 53; 132 A7 48; 133 A7 54; 134 A7 61; 137 A7 62; 138 A7 60; 139 A7 5E; 140 A7 5F; 141 A7 5B; 142 A7 5C; 143 A7 5D; 155 A6 DA; 157 A2 65; 158 A2 67; 159 A2 68; 160 A2 66; 161 A6 E7; 182 A2 70; 205 A6 78; 207 A0 66; 208 A6 41; 209 A0 AE; 210 A5 88; 213 A6 46; 215 A0 64; 216 A0 65; 217 A6 47; 218 A0 E6; 219 A0 E7; 220 A0 E8; 221 A0 E9; 222 A0 EA; 223 A0 9F; 224 A0 E5; 225 A5 8C; 227 A0 A7; 228 A0 62; 229 A6 CA; 230 A2 6F; 231 A0 E3; 232 A0 AB; 233 A6 CC; 235 A6 CB; 236 A6 E1; 238 A2 6C; 239 A0 A0; 241 A0 A8; 242 A0 A9; 243 A6 CF; 244 A6 E8; 245 A6 E3; 246 A0 E2; 249 A6 D2; 250 A6 D3; 252 A0 AA; 254 A6 CE; 255 A6 D4; 256 A6 D5; 257 A0 A1; 258 A0 AD; 260 A0 A2; 262 A5 87; 263 A0 E4; 264 A6 DB; 265 A5 89; 268 A6 5C; 269 A6 E9; 270 A0 A3; 271 A6 D7; 272 A6 D9; 273 A6 ED; 274 A5 8B; 275 A6 D0; 276 A6 D1; 278 A0 61; 279 A0 A4; 281 A6 D6; 282 A6 D8; 283 A0 A5; 284 A0 63; 285 A6 C9; 286 A6 CD; 287 A0 AC; 288 A6 E2; 290 A5 8A; 291 A0 A6; 294 A6 DC; 295 A6 DE; 296 A6 DF; 297 A6 DD; 311 A6 EB; 312 A6 EA; 313 A6 EC; 315 A7 CF; 316 A7 D0; 317 A7 D1; 318 A6 81; 319 A6 84; 320 A6 85; 321 A6 86; 322 A6 87; 323 A6 8C; 324 A6 8D; 325 A6 8E; 326 A6 8F; 327 A6 90; 328 A6 91; 329 A6 9C; 330 A7 D2; 334 A7 D3; 335 A7 D4; 336 A7 D5; 337 A7 D6; 338 A7 D7; 339 A7 D8; 340 A7 D9; 341 A6 EE; 344 A6 42; 345 A6 6E; 346 A6 60; 347 A6 6D; 349 A7 F6; 350 A7 F7; 351 A7 DE; 352 A7 DF; 354 A7 E1; 355 A7 E2; 356 A7 E3; 357 A7 E4; 358 A7 E5; 359 A7 E6; 360 A2 71; 362 A7 E7; 369 A7 DA; 370 A7 E8; 377 A7 F8; 378 A7 F9; 379 A2 74; 380 A2 75; 381 A2 76; 382 A7 1B; 384 A7 50; 385 A7 DB; 386 A6 FE; 387 A6 FF; 394 A7 F5; 398 A7 19; 399 A7 E9; 400 A7 EA; 401 A7 EB; 402 A7 EC; 404 A7 ED; 405 A7 EE; 406 A7 EF; 407 A7 F0; 408 A7 1D; 409 A7 F1; 410 A7 F2; 411 A7 F3; 412 A7 F4; 413 A6 FC; 414 A6 FD; 427 A7 BA; 428 A7 BB; 429 A7 BC; 430 A7 BD; 431 A7 BE; 432 A7 BF; 433 A7 C1; 434 A7 C2; 435 A7 C3; 436 A7 C4; 437 A7 C5; 438 A7 C6; 439 A7 C7; 440 A7 FC; 441 A7 FD; 442 A7 FE; 443 A7 FF; 444 A7 A5; 445 A7 A6; 450 A7 A7; 451 A7 A8; 452 A7 A9; 453 A7 AA; 454 A7 AB; 455 A7 AC; 456 A7 AD; 457 A7 AE; 458 A7 AF; 459 A7 B0; 460 A7 B1; 461 A7 B2; 462 A7 B3; 463 A7 B4; 464 A7 B5; 465 A7 B6; 466 A7 B7; 467 A7 1C; 468 A7 B8; 469 A7 B9; 479 A7 C8; 480 A7 C9; 481 A7 CA; 482 A7 CB; 483 A7 CC; 484 A7 CD; 485 A7 CE; 486 A7 C0; 487 A6 F0; 489 A2 7E; 490 A2 7F; 492 A6 F1; 493 A6 F2; 494 A6 F3; 495 A6 F4; 496 A6 F5; 497 A6 F6; 498 A6 F7; 499 A6 F8; 504 A6 F9; 505 A6 FA; 506 A6 FB; 510 A6 EF; 511 A2 72; 512 A2 73; 518 A2 7C; 519 A2 7D; 535 A2 77; 536 A2 78; 537 A2 79; 538 A2 7A; 539 A2 7B; 562 A7 1E; 563 A7 1F; 564 A7 20; 565 A7 21; 566 A7 22; 567 A7 1A; 568 A7 23; 569 A7 24.)";
// Kept apart from the other two-byte codes so that the F2 prefix can be checked on each item. Both
// lists fill the same two opcode bytes.
const char *const kF2Codes = R"(35 F2 D4; 36 F2 D3; 37 F2 D2; 38 F2 D1; 62 F2 D8; 96 F2 D0; 111 F2 F8; 130 F2 D9; 234 F2 EC; 237 F2 EF; 251 F2 DA; 253 F2 EA; 266 F2 E9; 267 F2 E8; 280 F2 EB; 331 F2 ED; 342 F2 C8; 343 F2 64; 348 F2 E0; 353 F2 A0; 361 F2 A1; 363 F2 A2; 364 F2 A3; 365 F2 A4; 366 F2 A5; 367 F2 A6; 372 F2 30; 373 F2 31; 388 F2 65; 389 F2 66; 390 F2 67; 391 F2 68; 396 F2 11; 397 F2 12; 403 F2 13; 415 F2 14; 416 F2 15; 417 F2 16; 418 F2 17; 419 F2 18; 420 F2 19; 421 F2 1A; 422 F2 1B; 423 F2 1C; 424 F2 1D; 425 F2 1E; 426 F2 1F; 470 F2 36; 472 F2 37; 473 F2 38; 476 F2 39; 477 F2 3A; 478 F2 3B; 488 F2 3D; 500 F2 3E; 501 F2 3F; 502 F2 08; 503 F2 10; 555 F2 60; 556 F2 61; 558 F2 62; 559 F2 63.)";
// These bytes go to string_opcode, a field of its own, so a command may be here and in one of the
// other lists too: 30 has 94 as its opcode and 84 here.
const char *const kStringCodes = R"(29 81; 30 85; 31 84; 32 83; 33 82; 34 91; 35 95; 36 94; 37 93; 38 92; 39 D4; 40 D5; 41 D6; 44 B2; 45 B3; 61 F0; 62 B0; 82 A0; 83 A1; 84 A4; 85 A5; 86 A2; 87 A3; 96 C5; 97 80; 99 A7; 102 96; 103 97; 109 D7; 110 90; 111 C1; 130 B1; 146 A6; 204 D3; 234 C4; 237 C6; 251 87; 253 B6; 266 B5; 267 B4; 280 B7; 289 86; 331 C7; 342 F5; 343 71; 353 DC; 361 F1; 363 F2; 364 F3; 365 F4; 366 F6; 367 F7; 372 40; 373 42; 388 72; 389 73; 390 74; 391 75; 395 41; 396 01; 397 02; 403 03; 415 04; 416 05; 417 06; 418 07; 419 20; 420 21; 421 22; 422 23; 423 24; 424 25; 425 26; 426 27; 448 34; 449 35; 470 43; 472 44; 473 45; 476 46; 477 47; 478 50; 488 34; 500 51; 501 52; 502 54; 503 53; 555 55; 556 56; 558 57; 559 70.)";

// The number is the complete flag value, not one bit of it, so a command belongs to one group at
// most. To change a single flag of a command, move it to the group with the new total.
const FlagGroup kFlagGroups[] = {
    {0x01, R"(FUNC (348), RTNERR (353).)"},
    {0x04, R"(DROP (383, the DROP of the backspace key; the visible DROP is 360).)"},
    {0x20, R"(STO (29), RCL (34), FIX (39), SCI (40), ENG (41), SIZE (52), XEQ (99), GTO (146), END (147), XSTR (395), GTOL (446), XEQL (447), N+U (498).)"},
    {0x21, R"(LBL (94), INPUT (96).)"},
    {0x24, R"(148, 149, 164-181, KEY 1 GTO ... KEY 9 GTO (184-192), KEY 1 XEQ ... KEY 9 XEQ (193-201), XROM (314), 491.)"},
    {0x34, R"(10, 11.)"},
    {0x40, R"(KEYG (114), KEYX (115), SST (151), ASSIGN (162), BST (226), SST↑ (332), SST→ (333).)"},
    {0x42, R"(QUIET (53), CLALL (69), PRP (129), LIST (135), GTO . (152), GTO .. (153), X2LINE (374), A2LINE (375), A2+LINE (376), LOCK (392), UNLOCK (393), HEADER (513), ROW+ (514), ROW- (515), COL+ (516), COL- (517), 1LINE (520), NLINE (521), LTOP (522), ATOP (523), HFLAGS (524), HPOLAR (525), STK (526), DIRS (527), DIR.FCN (528), UNITS (529), UNIT.FCN (530), PLOT.M (531), TVM (532), EQN (533), EQN.FCN (534), PARAM (557), CONST (560), VIEW.P (561).)"},
    {0x43, R"(DEL (65).)"},
    {0x44, R"(NULL (43), RUN (150), 163, 202, STO (203), GOTO Row (303), GOTO Column (304), CLALL (306), PGMSLV (307), PGMINT (308), STO (309), SOLVE (310), 371, EVAL (471), EQNSLV (474), EQNINT (475).)"},
    {0x4C, R"(SIMQ (299), MATA (300), MATB (301), MATX (302), A...F (305), REFMOVE (507), REFCOPY (508), REFFIND (509), P/YR (540), BEGIN (541), END (542), CLEAR (543), RESET (544), AMORT (545), #P (546), INT (547), PRIN (548), BAL (549), NEXT (550), FIRST (551), LAST (552), INCR (553), GO (554).)"},
};
// Types are written as plain numbers, so renumbering the argument types would make this list fail.
// Names that several commands share, such as STO or EVAL, carry their number here.
const ArgTypeGroup kArgTypeGroups[] = {
    {1, R"(STO (29), STO÷ (30), STO× (31), STO- (32), STO+ (33), RCL (34), RCL÷ (35), RCL× (36), RCL- (37), RCL+ (38), ASTO (44), ARCL (45), INPUT (96), VIEW (97), X<> (289), XASTO (396), HEAD (403), X=? ... X≥? (415-420), 0=? ... 0≥? (421-426))"},
    {2, R"(ISG (102), DSE (103))"},
    {3, R"(CLV (62), PRV (130), ASSIGN (162), LSTO (331), LASTO (342), LCLV (343), LXASTO (397), GSTO (448), GRCL (449))"},
    {4, R"(TONE (109), RTNERR (353), DROPN (361), DUPN (363), PICK (364), UNPICK (365), R↓N (366), R↑N (367), RAISE (488))"},
    {5, R"(FIX (39), SCI (40), ENG (41))"},
    {6, R"(SF (82), CF (83), FS? (84), FC? (85), FS?C (86), FC?C (87), ΣREG (204))"},
    {7, R"(SIZE (52), DEL (65), LIST (135), SIMQ (299), GOTO Row (303), GOTO Column (304), GTOL (446), XEQL (447))"},
    {8, R"(FUNC (348))"},
    {9, R"(XEQ (99), GTO (146), KEY 1 GTO ... KEY 9 XEQ (184-201))"},
    {10, R"(163)"},
    {11, R"(KEYG (114), KEYX (115))"},
    {12, R"(CLP (61), VARMENU (111), PRP (129), PGMSLV (266), PGMINT (267), PGMSLV (307), PGMINT (308), PGMVAR (372), VARMNU1 (373), PGMPLOT (555))"},
    {13, R"(MVAR (110), INTEG (253), SOLVE (280), XAXIS (558), YAXIS (559))"},
    {14, R"(DIM (234), EDITN (237), INDEX (251))"},
    {15, R"(GETMI (388), PUTMI (389))"},
    {16, R"(GETLI (390), PUTLI (391))"},
    {17, R"(EVALN (470), EVAL (471), EQNSLV (472), EQNINT (473), EQNSLV (474), EQNINT (475), EQNVAR (476), EQNMENU (477), EQNMNU1 (478), EQNPLOT (556))"},
    {18, R"(CRDIR (500), PGDIR (501), RENAME (502), CHDIR (503))"},
    {19, R"(XSTR (395))"},
    {20, R"(LBL (94), GTO . (152), 164-181, 202, STO (203), STO (309), SOLVE (310), XROM (314), 371, 491)"},
};
// A number range in parentheses may cover several names before it: in "<, >, ≤, ≥ (454-457)" it
// belongs to all four. Names without a number must fit exactly one command in the listing.
const CountGroup kCountGroups[] = {
    {-1, 0x00, R"(COMPLEX (28), →REC (74), →POL (75), AGRAPH (106), PIXEL (107), STOFLAG (347))"},
    {0, 0x0F, R"(C.LN1+X (386), C.E↑X-1 (387))"},
    {0, 0xFF, R"(← (294), ↑ (295), ↓ (296), → (297))"},
    {1, 0x01, R"(SEED, AIP, DELAY, AROT, BASE+/-, NOT, →DEC, →OCT, ADATE, ATIME, ATIME24, DOW, WSIZE, X<>F, GETLI, N→C, →LIST, ! (461), IF?, FSTACK, P/YR, #P, FIRST, LAST, INCR)"},
    {1, 0x05, R"(→DEG, →RAD, →HR, →HMS, N!, GAMMA, Σ+, Σ-, E↑X-1 (240), LN1+X (259))"},
    {1, 0x06, R"(UVEC)"},
    {1, 0x0C, R"(DIM?, DET, FNRM, INVRT, RNRM, RSUM, TRANS)"},
    {1, 0x0F, R"(ASIN, ACOS, ATAN, LOG, 10↑X, LN, E↑X, ACOSH, ASINH, ATANH, COSH, SINH, TANH)"},
    {1, 0x10, R"(XVIEW, S→N, C→N, PARSE, SVAR, GETEQN)"},
    {1, 0x11, R"(POSA)"},
    {1, 0x15, R"(XTOA)"},
    {1, 0x20, R"(LIST→)"},
    {1, 0x30, R"(LENGTH, REV)"},
    {1, 0x40, R"(UNPARSE, EVAL (442))"},
    {1, 0x81, R"(X=0?, X≠0?, X<0?, X>0?, X≤0?, X≥0?, X<?, X>?, X≤?, X≥?, UBASE, UVAL, UNIT→, XMIN, XMAX, YMIN, YMAX)"},
    {1, 0x85, R"(IP, FP)"},
    {1, 0x87, R"(ABS)"},
    {1, 0x8F, R"(+/-, SIN, COS, TAN, SQRT, X↑2, 1/X, STO÷, STO×, STO-, STO+, RCL÷, RCL×, RCL-, RCL+, RND, TRUNC)"},
    {1, 0x9F, R"(SIGN)"},
    {1, 0xD3, R"(X2LINE)"},
    {1, 0xFF, R"(CLX, ENTER, STO (29, 203, 309), PRX, REAL?, CPX?, STR?, MAT?, EDIT, FCSTX, FCSTY, PUTM, SOLVE (280), STOEL, X<>, [FIND], LSTO, DROP (360, 383), DUP, CPXMAT?, TYPE?, N→S, NN→S, LIST?, X=?, X≠?, EQN?, GSTO, UNIT?, REFMOVE, REFCOPY, REFFIND)"},
    {2, 0x01, R"(COMB, PERM, NEWMAT, AND, BASE+, BASE-, BASE×, BASE÷, BIT?, DIM, HMS+, HMS-, OR, ROTXY, XOR, DATE+, DDAYS, GETMI, &&, ||, ^^, SPPV, SPFV, USPV, USFV, SETDS)"},
    {2, 0x81, R"(%, MOD, X<Y?, X>Y?, X≤Y?, X≥Y?, %CH, <, >, ≤, ≥ (454-457), CONVERT, UFACT)"},
    {2, 0x8F, R"(÷, ×, -, + (5-8))"},
    {2, 0x91, R"(→UNIT)"},
    {2, 0xFF, R"(X<>Y, Y↑X, X=Y?, X≠Y?, CROSS, DOT, GETM, R<>R, STOIJ, PUTLI, APPEND, EXTEND, SUBSTR, POS, GETITEM, =, ≠ (452, 453), →PAR, LINE)"},
    {3, 0x01, R"(FMA, DDAYSC)"},
    {3, 0x13, R"(PUTMI)"},
    {3, 0xFF, R"(PUTITEM)"},
    {6, 0x01, R"($N, $I%YR, $PV, $PMT, $FV (483-487))"},
};
// The rows stand in the order of command_aliases, because the test compares them by position. An
// alias added to the table needs its row at the same place here.
const AliasRow kAliasRows[] = {
    {R"(*)", R"(× (6))"},
    {R"(x)", R"(× (6))"},
    {R"(/)", R"(÷ (5))"},
    {R"(CHS)", R"(+/- (4))"},
    {R"(DEC)", R"(→DEC (292))"},
    {R"(D-R)", R"(→RAD (71))"},
    {R"(ENTER↑)", R"(ENTER (1))"},
    {R"(ENTER^)", R"(ENTER (1))"},
    {R"(FACT)", R"(N! (90))"},
    {R"(FRC)", R"(FP (77))"},
    {R"(HMS)", R"(→HMS (73))"},
    {R"(HR)", R"(→HR (72))"},
    {R"(INT)", R"(IP (76))"},
    {R"(OCT)", R"(→OCT (293))"},
    {R"(P-R)", R"(→REC (74))"},
    {R"(R-D)", R"(→DEG (70))"},
    {R"(RCL*)", R"(RCL× (36))"},
    {R"(RCLx)", R"(RCL× (36))"},
    {R"(RCL/)", R"(RCL÷ (35))"},
    {R"(RDN)", R"(R↓ (3))"},
    {R"(Rv)", R"(R↓ (3))"},
    {R"(R-P)", R"(→POL (75))"},
    {R"(ST+)", R"(STO+ (33))"},
    {R"(ST-)", R"(STO- (32))"},
    {R"(ST*)", R"(STO× (31))"},
    {R"(ST/)", R"(STO÷ (30))"},
    {R"(STO*)", R"(STO× (31))"},
    {R"(STOx)", R"(STO× (31))"},
    {R"(STO/)", R"(STO÷ (30))"},
    {R"(X<=0?)", R"(X≤0? (120))"},
    {R"(X<=Y?)", R"(X≤Y? (126))"},
    {R"(X#0?)", R"(X≠0? (117))"},
    {R"(X#Y?)", R"(X≠Y? (123))"},
    {R"(X<>0?)", R"(X≠0? (117))"},
    {R"(X<>Y?)", R"(X≠Y? (123))"},
    {R"(v)", R"(↓ (296))"},
    {R"(SST↓)", R"(SST (151))"},
    {R"(X>=0?)", R"(X≥0? (121))"},
    {R"(X>=Y?)", R"(X≥Y? (127))"},
    {R"(S-N)", R"(S→N (406))"},
    {R"(N-S)", R"(N→S (407))"},
    {R"(NN-S)", R"(NN→S (408))"},
    {R"(C-N)", R"(C→N (409))"},
    {R"(N-C)", R"(N→C (410))"},
    {R"(X<>?)", R"(X≠? (416))"},
    {R"(X#?)", R"(X≠? (416))"},
    {R"(X<=?)", R"(X≤? (419))"},
    {R"(X>=?)", R"(X≥? (420))"},
    {R"(0<>?)", R"(0≠? (422))"},
    {R"(0#?)", R"(0≠? (422))"},
    {R"(0<=?)", R"(0≤? (425))"},
    {R"(0>=?)", R"(0≥? (426))"},
    {R"(MKDIR)", R"(CRDIR (500))"},
    {R"(RMDIR)", R"(PGDIR (501))"},
    {R"(<>)", R"(≠ (453))"},
    {R"(#)", R"(≠ (453))"},
    {R"(<=)", R"(≤ (456))"},
    {R"(>=)", R"(≥ (457))"},
};

// The commands without a handler, by number.
const int kNoHandler[] = {10, 11, 69, 114, 115, 150, 151, 226, 162, 163, 202, 303, 304, 305, 332, 333, 371};

// ---- an independent reader of the reference's notation ----------------------

// UTF-8 text, with {marked runs} when marks is set, to calculator bytes.
std::string charset_bytes(const std::string &utf8, bool marks = true) {
    // The caret and the up arrow need entries of their own: the caret is 30 in this character set,
    // while 94, its ASCII code, is drawn as the up arrow.
    static const std::map<std::string, int> glyphs = {
        {"÷", 0}, {"×", 1}, {"Σ", 5}, {"≤", 9}, {"≥", 11}, {"≠", 12},
        {"↓", 14}, {"→", 15}, {"←", 16}, {"^", 30}, {"↑", 94},
    };
    std::string out;
    bool marked = false;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        // The first byte gives the length of a UTF-8 character, so that a glyph is looked up
        // whole: "Σ" takes two bytes and "→" three.
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string ch = utf8.substr(i, len);
        i += len;
        // The braces only switch the marking on and off and add no byte. With marks false they
        // would be ordinary characters.
        if (marks && ch == "{") { marked = true; continue; }
        if (marks && ch == "}") { marked = false; continue; }
        int code;
        auto g = glyphs.find(ch);
        // The glyph map comes before the single-byte case, otherwise a caret would pass through as
        // 94 and turn into an up arrow.
        if (g != glyphs.end())
            code = g->second;
        else if (len == 1)
            code = c;
        else {
            // The failure is recorded without leaving the function, and a question mark takes the
            // character's place, so the rest of the name is still converted and compared.
            ADD_FAILURE() << "unexpected character " << ch;
            code = '?';
        }
        // A marked character is its code plus 128: E is 69, so "{E}" gives 197, written \305 in
        // the octal strings further down.
        out += static_cast<char>(marked ? code + 128 : code);
    }
    return out;
}

// The group and alias lists write names without braces, so a listing name such as "R{EAL}RES" has
// to become "REALRES" before it is compared.
std::string without_marks(const std::string &s) {
    std::string out;
    for (char c : s)
        if (c != '{' && c != '}')
            out += c;
    return out;
}

// Cuts at each separator and keeps empty pieces, so even an empty text gives one piece. With
// outside_parens set, a separator inside parentheses is ordinary text, which holds "STO (29, 203,
// 309)" together as one item.
std::vector<std::string> split(const std::string &s, const std::string &sep, bool outside_parens = false) {
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '(') depth++;
        if (s[i] == ')') depth--;
        if ((!outside_parens || depth == 0) && s.compare(i, sep.size(), sep) == 0) {
            out.push_back(cur);
            cur.clear();
            // Moves to the last character of the separator; the loop's own increment then steps
            // past it.
            i += sep.size() - 1;
            continue;
        }
        cur += s[i];
    }
    out.push_back(cur);
    return out;
}

// "12" or "164-181"; false for anything else.
bool number_range(const std::string &t, std::vector<int> *out) {
    // A text without a dash becomes a range from the number to itself. For the command name "-"
    // the part before the dash is empty, so the digit test turns it down and it is later looked up
    // as a name.
    size_t dash = t.find('-');
    std::string a = t.substr(0, dash), b = dash == std::string::npos ? a : t.substr(dash + 1);
    auto digits = [](const std::string &x) {
        return !x.empty() && x.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(a) || !digits(b))
        return false;
    // Both ends belong to the range: "164-181" adds 18 numbers. They are appended, so what the
    // vector already holds stays in place.
    for (int n = std::stoi(a); n <= std::stoi(b); n++)
        out->push_back(n);
    return true;
}

// The names of the listing (UTF-8, marks kept; "" for no name).
const std::vector<std::string> &listing_names() {
    // Parsed once, on the first call, and shared by the tests after that. The returned reference
    // stays valid for the whole run.
    static std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const std::string &part : split(kNameListing, "; ")) {
            size_t sp = part.find(' ');
            // Compares the written number with the position reached so far. A missing or doubled
            // entry would otherwise shift each later name to the wrong command.
            EXPECT_EQ(std::stoi(part.substr(0, sp)), static_cast<int>(v.size()));
            std::string name = part.substr(sp + 1);
            // The empty string stands for a nameless command, and the name search in resolve skips
            // it.
            v.push_back(name == "(no name)" ? "" : name);
        }
        return v;
    }();
    return names;
}

// A command list ("SEED, AIP, ! (461), <, >, ≤, ≥ (454-457), 164-181 ...")
// to command numbers; a name given next to a number must be that command's.
std::vector<int> resolve(std::string text) {
    const auto &names = listing_names();
    // Some of the lists end in a full stop, which would otherwise become part of the last item and
    // hide its closing parenthesis.
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    std::vector<int> result;
    for (const std::string &item : split(text, ", ", true)) {
        // Bare numbers and ranges such as "148" or "164-181" are appended at once and need no
        // name.
        if (number_range(item, &result))
            continue;
        size_t open = item.find(" (");
        // An item without a closing number list is looked up by name alone. It must have exactly
        // one match: CLALL, which is both 69 and 306, would fail here and needs its number.
        if (open == std::string::npos || item.back() != ')') {
            std::vector<int> hits;
            for (int n = 0; n < CMD_COUNT; n++)
                if (!names[n].empty() && without_marks(names[n]) == item)
                    hits.push_back(n);
            EXPECT_EQ(hits.size(), 1u) << item;
            if (!hits.empty())
                result.push_back(hits[0]);
            continue;
        }
        std::string name = item.substr(0, open);
        std::vector<int> nums;
        // The length leaves out the space and both parentheses. Pieces that are not numbers are
        // ignored, so in "DROP (383, the DROP of the backspace key; the visible DROP is 360)" only
        // 383 counts.
        for (const std::string &t : split(item.substr(open + 2, item.size() - open - 3), ", "))
            number_range(t, &nums);
        EXPECT_FALSE(nums.empty()) << item;
        // True when each number in the parentheses has the name in front of them, as with "STO
        // (29, 203, 309)". The numbers are then taken as they stand.
        bool all_named = true;
        for (int n : nums)
            all_named = all_named && without_marks(names[n]) == name;
        // The names differ, so the numbers either belong to a written-out span or reach back over
        // earlier items. A span such as "KEY 1 GTO ... KEY 9 GTO (184-192)" has left nothing in
        // the result and is simply appended.
        if (!all_named && name.find(" ... ") == std::string::npos) {
            // the numbers cover this item and the ones just before it
            size_t k = nums.size() - 1;
            EXPECT_GE(result.size(), k) << item;
            // The name next to the parentheses must belong to the last number, which catches a
            // range that ends too early or too late.
            EXPECT_EQ(without_marks(names[nums.back()]), name) << item;
            // Takes back the earlier items that the numbers cover, so they are not listed twice.
            // For "<, >, ≤, ≥ (454-457)" there are four numbers and three earlier names: those
            // three results go, and 454 to 457 are put in their place.
            result.resize(result.size() - k);
        }
        result.insert(result.end(), nums.begin(), nums.end());
    }
    return result;
}

// "29 81; 30 85" or "28 A0 72; ..." to {command: bytes}.
std::map<int, std::vector<int>> codes(std::string text) {
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    std::map<int, std::vector<int>> out;
    for (const std::string &item : split(text, "; ")) {
        std::vector<std::string> tok = split(item, " ");
        std::vector<int> bytes;
        // Starts at 1 because the first token is the command number. The code bytes are
        // hexadecimal, the command number is decimal.
        for (size_t i = 1; i < tok.size(); i++)
            bytes.push_back(std::stoi(tok[i], nullptr, 16));
        int n = std::stoi(tok[0]);
        // A command repeated within one list would silently replace its first code, so it is
        // reported here. Repeats across lists are the RawCodes test's concern.
        EXPECT_EQ(out.count(n), 0u) << n;
        out[n] = bytes;
    }
    return out;
}

// Builds the string from the stored length because a name can contain a zero byte: ÷ is code 0, so
// the name of command 5 is a single zero byte and would look empty as a C string.
std::string entry_name(int n) {
    return std::string(command_table[n].name, command_table[n].name_length);
}

} // namespace

// ---- the data ------------------------------------------------------------------

TEST(CommandTableData, NamesAreTheListingsByteForByte) {
    const auto &names = listing_names();
    // Has to be an ASSERT, since the loop reads the listing by command number and a shorter
    // listing would be read past its end.
    ASSERT_EQ(names.size(), static_cast<size_t>(CMD_COUNT));
    for (int n = 0; n < CMD_COUNT; n++) {
        std::string expected = charset_bytes(names[n]);
        EXPECT_EQ(entry_name(n), expected) << "command " << n << " " << names[n];
        // Eleven is the length of "GOTO Column", so the limit is reached and not just a loose
        // bound.
        EXPECT_LE(command_table[n].name_length, 11) << n;
    }
    // Spot checks of the notation itself.
    EXPECT_EQ(entry_name(1), std::string("ENT\305R"));
    // The marked run in "GOTO{ Row}" includes the space: 32 plus 128 is 160, written \240,
    // followed by the marked R, o and w.
    EXPECT_EQ(entry_name(303), std::string("GOTO\240\322\357\367"));
    EXPECT_EQ(entry_name(460), std::string("\036\036"));  // two carets, not arrows
    EXPECT_EQ(entry_name(25), std::string("Y^X"));        // 94 is drawn as the up arrow
}

TEST(CommandTableData, FlagGroupsAndNothingElse) {
    std::vector<int> expected(CMD_COUNT, 0);
    for (const FlagGroup &g : kFlagGroups)
        for (int n : resolve(g.commands)) {
            // Zero means not yet assigned. This works because no group has the flag value 0.
            EXPECT_EQ(expected[n], 0) << "command " << n << " in two groups";
            expected[n] = g.flags;
        }
    // Runs over the whole table and not only over the grouped commands, so a flag on a command
    // that no group mentions fails as well.
    for (int n = 0; n < CMD_COUNT; n++)
        EXPECT_EQ(command_table[n].flags, expected[n]) << "command " << n;
    // One example from each side: 29 is in the 0x20 group, 151 in the 0x40 group, and 0 in none.
    EXPECT_EQ(command_raw_class(command_table[29]), RAW_SPECIAL);
    EXPECT_EQ(command_raw_class(command_table[151]), RAW_NOT_WRITTEN);
    EXPECT_EQ(command_raw_class(command_table[0]), RAW_GENERIC);
}

TEST(CommandTableData, ArgumentTypes) {
    std::vector<int> expected(CMD_COUNT, ARG_NONE);
    for (const ArgTypeGroup &g : kArgTypeGroups)
        for (int n : resolve(g.commands)) {
            // ARG_NONE doubles as the sign that no group has claimed the command yet, so a second
            // claim shows up here before it overwrites the first.
            EXPECT_EQ(expected[n], ARG_NONE) << "command " << n << " has two types";
            expected[n] = g.arg_type;
        }
    int none = 0;
    for (int n = 0; n < CMD_COUNT; n++) {
        EXPECT_EQ(command_table[n].arg_type, expected[n]) << "command " << n;
        none += command_table[n].arg_type == ARG_NONE;
    }
    // The comparison above cannot notice a command whose type is missing from the table and from
    // the list alike, as both then say ARG_NONE. The fixed count does. It changes whenever a
    // command gains or loses an argument.
    EXPECT_EQ(none, 415);
}

TEST(CommandTableData, ArgumentCountsAndKindMasks) {
    std::vector<int> count(CMD_COUNT, 0), mask(CMD_COUNT, 0);
    // A separate set is needed to find duplicates, because 0 is a real value in some groups: a
    // count of 0 comes with mask 0x0F, and a count of -1 with mask 0.
    std::set<int> seen;
    for (const CountGroup &g : kCountGroups)
        for (int n : resolve(g.commands)) {
            // The second member of the insert result is false when the command was already in the
            // set.
            EXPECT_TRUE(seen.insert(n).second) << "command " << n << " in two groups";
            count[n] = g.arg_count;
            mask[n] = g.kind_mask;
        }
    for (int n = 0; n < CMD_COUNT; n++) {
        EXPECT_EQ(command_table[n].arg_count, count[n]) << "command " << n;
        EXPECT_EQ(command_table[n].kind_mask, mask[n]) << "command " << n;
        int c = command_table[n].arg_count;
        // Besides agreeing with the list, a count has to be one of -1 to 4 or 6; a 5 fails even if
        // the list and the table agree on it.
        EXPECT_TRUE((c >= -1 && c <= 4) || c == 6) << n;
    }
}

TEST(CommandTableData, RawCodes) {
    // Two zero bytes mean that the command has no code in the three opcode lists, and the table
    // must then hold zeros too.
    std::vector<std::vector<int>> opcode(CMD_COUNT, {0, 0});
    for (auto &[n, b] : codes(kOneByteCodes)) {
        ASSERT_EQ(b.size(), 1u);
        opcode[n] = {0, b[0]};
    }
    auto two = codes(kTwoByteCodes), f2 = codes(kF2Codes);
    // The three totals catch an item dropped from a list whose opcode is also missing from the
    // table, a case in which both sides would read as zeros and agree.
    EXPECT_EQ(codes(kOneByteCodes).size(), 106u);
    EXPECT_EQ(two.size(), 268u);
    EXPECT_EQ(f2.size(), 62u);
    for (auto *list : {&two, &f2})
        for (auto &[n, b] : *list) {
            ASSERT_EQ(b.size(), 2u);
            // The one-byte codes are already entered at this point, so a command that appears in
            // two of the three lists is found here.
            EXPECT_EQ(opcode[n], (std::vector<int>{0, 0})) << "command " << n << " coded twice";
            opcode[n] = b;
        }
    for (auto &[n, b] : f2)
        EXPECT_EQ(b[0], 0xF2);
    // Guards the split between the lists: an F2 code that strayed into this one fails here.
    for (auto &[n, b] : two)
        EXPECT_TRUE(b[0] >= 0xA0 && b[0] <= 0xA7) << n;
    auto strings = codes(kStringCodes);
    EXPECT_EQ(strings.size(), 91u);
    for (int n = 0; n < CMD_COUNT; n++) {
        const CommandEntry &e = command_table[n];
        EXPECT_EQ(e.opcode[0], opcode[n][0]) << "command " << n;
        EXPECT_EQ(e.opcode[1], opcode[n][1]) << "command " << n;
        // A command missing from the list is expected to have 0. Testing count first also keeps
        // the map's index operator from adding an empty entry.
        int s = strings.count(n) ? strings[n][0] : 0;
        EXPECT_EQ(e.string_opcode, s) << "command " << n;
    }
    // GSTO and RAISE share their text-form opcode.
    EXPECT_EQ(command_table[448].string_opcode, 0x34);
    // Since GSTO and RAISE have the same byte, string_opcode alone does not identify a command,
    // and code that searches by it cannot expect a single match.
    EXPECT_EQ(command_table[488].string_opcode, 0x34);
}

TEST(CommandTableData, ExactlyTheSeventeenHaveNoHandler) {
    std::set<int> none(std::begin(kNoHandler), std::end(kNoHandler));
    // A set drops duplicates, so this fails if a number is repeated in kNoHandler and the list
    // really names fewer commands.
    ASSERT_EQ(none.size(), 17u);
    for (int n = 0; n < CMD_COUNT; n++) {
        const CommandEntry &e = command_table[n];
        // Checks both directions: a listed command with a handler fails, and so does an unlisted
        // one without. The null handlers are an exact set, so code that calls through the table
        // must test for null or keep these commands out.
        EXPECT_EQ(e.handler == nullptr, none.count(n) == 1) << "command " << n;
        if (e.handler != nullptr)
            continue;
        // No program step can hold one of them.
        RawClass rc = command_raw_class(e);
        // Any one of three conditions is enough: the class is never written to a program, it is a
        // special class on a hidden command, or the command is flagged as not programmable.
        bool unstorable = rc == RAW_NOT_WRITTEN || (rc == RAW_SPECIAL && (e.flags & CMD_HIDDEN))
                          || (e.flags & CMD_NOT_PROGRAMMABLE);
        EXPECT_TRUE(unstorable) << "command " << n;
    }
}

// Uniqueness matters only for names that a lookup can return. Hidden commands may repeat a visible
// name, as 203 and 309 do with STO, and nameless ones are left out.
TEST(CommandTableData, VisibleNamesAreUnique) {
    std::map<std::string, int> seen;
    for (int n = 0; n < CMD_COUNT; n++) {
        const CommandEntry &e = command_table[n];
        if ((e.flags & CMD_HIDDEN) || e.name_length == 0)
            continue;
        // Names are compared after folding, as the lookup does, so two that differ only in marked
        // letters or in caret against up arrow count as the same.
        std::string folded;
        for (int i = 0; i < e.name_length; i++)
            folded += static_cast<char>(command_fold_name_byte(static_cast<unsigned char>(e.name[i])));
        // When the name is already there, emplace keeps the first entry and returns it, which lets
        // the message give both command numbers.
        auto [it, fresh] = seen.emplace(folded, n);
        EXPECT_TRUE(fresh) << "commands " << it->second << " and " << n;
    }
}

TEST(CommandTableData, Aliases) {
    const auto &names = listing_names();
    int count = 0;
    // The alias array has no stored size and ends with an entry whose command is -1. Lookup loops
    // depend on that terminator.
    while (command_aliases[count].command != -1)
        count++;
    ASSERT_EQ(count, 58);
    ASSERT_EQ(std::size(kAliasRows), 58u);
    for (int i = 0; i < count; i++) {
        const CommandAlias &a = command_aliases[i];
        // Aliases are stored without marked characters, hence false. Their glyphs are still
        // converted, so the alias ending in ↑ and the one ending in ^ get different last bytes.
        std::string expected = charset_bytes(kAliasRows[i].alias, false);
        EXPECT_EQ(std::string(a.name, a.length), expected) << kAliasRows[i].alias;
        EXPECT_LE(a.length, 8);
        std::string target = kAliasRows[i].command;
        size_t open = target.rfind(" (");
        // Skips the space and the opening parenthesis; stoi then stops by itself at the closing
        // one.
        int n = std::stoi(target.substr(open + 2));
        EXPECT_EQ(a.command, n) << kAliasRows[i].alias;
        // Checks the expected row itself, so that a wrong name or number typed into kAliasRows is
        // not taken for an error in the table.
        EXPECT_EQ(without_marks(names[n]), target.substr(0, open)) << kAliasRows[i].alias;
    }
    EXPECT_EQ(std::string(command_aliases[6].name, 6), "ENTER\136");   // up arrow 94
    // The two ENTER aliases differ only in this last byte. Aliases match byte for byte, without
    // the folding used for names, so each form needs its own entry.
    EXPECT_EQ(std::string(command_aliases[7].name, 6), "ENTER\036");   // caret 30
}

// ---- lookup by name ----------------------------------------------------------------

TEST(CommandLookup, Cases) {
    // The texts are made from C literals and so cannot contain a zero byte. Names with ÷ in them
    // need an explicit length, as in the last test of the file.
    struct Case {
        std::string text;
        int expected;
    } cases[] = {
        {"ENTER", 1},              // stored as ENT{E}R
        {"ENT\305R", 1},           // the marked form matches too
        {"Y\036X", 25},            // typed with the caret
        {"Y^X", 25},               // typed with the up arrow
        {"NULL", -1},              // hidden
        {"STO", 29},               // never the hidden 203 or 309
        {"DROP", 360},
        {"A...F", 382},
        {"CLALL", 69},
        {"END", 147},
        {"EVAL", 442},
        {"SOLVE", 280},
        {"PGMSLV", 266},
        {"GOTO Row", -1},          // hidden
        {"RDN", 3},                // alias
        {"rdn", -1},               // aliases are exact
        {"clx", -1},               // and so are names
        {"ENTER\136", 1},          // ENTER and the up arrow
        {"ENTER\036", 1},          // ENTER and the caret
        {"SST\016", 151},
        {"\001", 6},
        {"*", 6},
        {"<>", 453},
        {"#", 453},
        {"X<>Y", 2},               // the command, not the alias X<>Y?
        {"X<>Y?", 123},
        {"\036\036", 460},         // ^^
        {"\136\136", 460},         // the fold makes arrows match carets
        {"LN1+X", 259},
        {"GTO .", 152},
        {"KEY 1 GTO", -1},         // hidden
        {"SIN ", -1},
        {"SI", -1},
        {"", -1},
    };
    // Hands over bytes and a length. The length must match the whole name, so "SI" and "SIN " with
    // its trailing space both find nothing.
    for (const Case &c : cases)
        EXPECT_EQ(key_find_command_by_name(c.text.data(), static_cast<int>(c.text.size())), c.expected)
            << c.text;
    // A null text is answered with -1, whatever length comes with it.
    EXPECT_EQ(key_find_command_by_name(nullptr, 3), -1);
}

TEST(CommandLookup, EveryVisibleNameFindsItsCommand) {
    for (int n = 0; n < CMD_COUNT; n++) {
        const CommandEntry &e = command_table[n];
        if ((e.flags & CMD_HIDDEN) || e.name_length == 0)
            continue;
        // Passes the stored bytes, marks included, so this also shows that a name finds itself in
        // its marked form.
        int found = key_find_command_by_name(e.name, e.name_length);
        // An alias spelled like a name wins, by design of the search order.
        if (found != n) {
            // A different result is accepted only if an alias has exactly the same bytes as the
            // name. Any other mismatch means that the search found the wrong command.
            bool alias = false;
            for (const CommandAlias *a = command_aliases; a->command != -1; a++)
                alias = alias || (a->length == e.name_length && std::memcmp(a->name, e.name, a->length) == 0);
            EXPECT_TRUE(alias) << "command " << n;
        }
    }
}

// ---- handlers -------------------------------------------------------------------------

namespace {

// Two handlers with different answers, so that a test can tell from the returned code which of
// them is bound.
ErrorCode handler_yes(CommandArg *) { return E_YES; }
ErrorCode handler_no(CommandArg *) { return E_NO; }

// Bindings live in the global command table and outlast a test. Resetting on both sides means that
// a test neither sees earlier bindings nor leaves its own to later ones.
class CommandBindingTest : public ::testing::Test {
  protected:
    void SetUp() override { command_reset_handlers(); }
    void TearDown() override { command_reset_handlers(); }
};

} // namespace

TEST_F(CommandBindingTest, DefaultAnswersNotYetImplemented) {
    CommandArg arg;
    // Stops the test before the call through the pointer on the next line, which would crash on
    // null.
    ASSERT_NE(command_table[12].handler, nullptr);
    EXPECT_EQ(command_table[12].handler(&arg), E_NOT_YET_IMPLEMENTED);
    EXPECT_TRUE(command_has_default_handler(12));
    // Having no handler is not the same as having the default one, so 10 answers false, and so do
    // numbers on either side of the table.
    EXPECT_FALSE(command_has_default_handler(10));  // no handler at all
    EXPECT_FALSE(command_has_default_handler(-1));
    EXPECT_FALSE(command_has_default_handler(CMD_COUNT));
}

TEST_F(CommandBindingTest, BindAndReset) {
    CommandBinding list[] = {{12, handler_yes}, {13, handler_no}};
    EXPECT_TRUE(command_bind_handlers(list, 2));
    CommandArg arg;
    EXPECT_EQ(command_table[12].handler(&arg), E_YES);
    EXPECT_EQ(command_table[13].handler(&arg), E_NO);
    EXPECT_FALSE(command_has_default_handler(12));
    // Passes only the first pair. Repeating a binding with the same handler succeeds, whereas a
    // different handler for a bound command is refused, as the next test shows.
    EXPECT_TRUE(command_bind_handlers(list, 1));  // the same binding again is harmless
    command_reset_handlers();
    EXPECT_TRUE(command_has_default_handler(12));
    // A reset brings back the default only where a command may have a handler. Command 10 stays
    // null and does not gain the default.
    EXPECT_EQ(command_table[10].handler, nullptr);
}

TEST_F(CommandBindingTest, RefusedBindings) {
    CommandBinding first[] = {{12, handler_yes}};
    // Has to succeed before the cases run, because the first of them depends on 12 being taken.
    ASSERT_TRUE(command_bind_handlers(first, 1));
    struct Case {
        CommandBinding binding;
        const char *why;
    } cases[] = {
        {{12, handler_no}, "already bound to another handler"},
        {{151, handler_no}, "SST has no handler by design"},
        {{10, handler_no}, "the OFF key's pending command"},
        {{-1, handler_no}, "below the table"},
        {{CMD_COUNT, handler_no}, "past the table"},
        {{14, nullptr}, "a null handler"},
    };
    // Each pair is passed as a list of one, so that a refusal can be put down to that pair alone.
    for (const Case &c : cases)
        EXPECT_FALSE(command_bind_handlers(&c.binding, 1)) << c.why;
    CommandArg arg;
    // The refused attempt has left the first handler in place, so a failed binding never replaces
    // one that exists.
    EXPECT_EQ(command_table[12].handler(&arg), E_YES);
    EXPECT_EQ(command_table[151].handler, nullptr);
    EXPECT_TRUE(command_has_default_handler(14));
    // A refused pair does not stop the others.
    CommandBinding mixed[] = {{151, handler_no}, {14, handler_no}};
    // The answer is false as soon as one pair is refused, yet the other is bound. A caller cannot
    // take false to mean that nothing changed.
    EXPECT_FALSE(command_bind_handlers(mixed, 2));
    EXPECT_EQ(command_table[14].handler(&arg), E_NO);
}

// The gap list: which commands still answer "Not Yet Implemented" once every
// module has bound its handlers.  It only reports; the list shrinks as
// commands are built.
TEST_F(CommandBindingTest, CommandsStillOnTheDefaultHandler) {
    // Runs after the reset in SetUp, so the commands counted below are those that no module binds.
    // The count has to be 0, and the list is printed before that is checked, so a failing run
    // still shows which commands are open.
    command_bind_all_handlers();
    std::string list;
    int count = 0;
    for (int n = 0; n < CMD_COUNT; n++) {
        if (!command_has_default_handler(n))
            continue;
        count++;
        list += std::to_string(n) + " ";
        for (int i = 0; i < command_table[n].name_length; i++) {
            // Folding turns marked letters back into plain ones, which keeps most of a name
            // readable. Bytes still outside printable ASCII, such as the arrows, become a tilde in
            // the next step.
            unsigned char c = command_fold_name_byte(static_cast<unsigned char>(command_table[n].name[i]));
            list += c >= 32 && c < 127 ? static_cast<char>(c) : '~';
        }
        list += "; ";
    }
    // The properties go into the XML report of the test run, so the figures can be read without
    // searching the printed output.
    RecordProperty("default_handler_count", count);
    RecordProperty("default_handler_commands", list);
    std::cout << count << " commands on the default handler: " << list << "\n";
    // Every command has its own handler: one left on the default would
    // answer "Not Yet Implemented".
    EXPECT_EQ(count, 0) << list;
}

// ---- error texts ------------------------------------------------------------------------

TEST(ErrorTable, TextsAndSilentCodes) {
    // A text's position is its error code, so a new code in the middle moves all the later ones.
    // An empty string means that the error has no message.
    const char *expected[E_TABLE_SIZE] = {
        "", "Alpha Data Is Invalid", "Out of Range", "Divide by 0", "Invalid Type",
        "Invalid Data", "Nonexistent", "Dimension Error", "Too Few Arguments", "Size Error",
        "Stack Depth Error", "Restricted Operation", "Yes", "No", "", "Label Not Found",
        "No Real Variables", "No Complex Variables", "No Matrix Variables", "No List Variables",
        "No Equation Variables", "No Named Equations", "No Other Variables", "No Menu Variables",
        "Stat Math Error", "Invalid Forecast Model", "Singular Matrix", "Solve(Solve)",
        "Integ(Integ)", "", "Interrupted", "Printing Is Disabled", "", "No Variables",
        "Insufficient Memory", "Not Yet Implemented", "Internal Error", "Suspicious OFF",
        "RTN Stack Full", "Number Too Large", "Number Too Small", "Invalid Context",
        "Name Too Long", "Parse Error", "Invalid Equation", "Inconsistent Units", "Invalid Unit",
        "Variable Not Writable", "Directory Exists", "Variable Exists", "Too Many Arguments",
        "No Solution Found", "Program Locked", "Next Program Locked",
    };
    // Text and length are compared together, so a stored length that no longer fits its text fails
    // even if the characters are right.
    for (int code = 0; code < E_TABLE_SIZE; code++)
        EXPECT_EQ(std::string(error_table[code].text, error_table[code].length), expected[code])
            << "code " << code;
    // These codes steer the program or report success and are not errors to show, so they must
    // have no text.
    for (int code : {E_NONE, E_STOP, E_RUN, E_INTERRUPTIBLE})
        EXPECT_EQ(error_table[code].length, 0);
    // "Not Yet Implemented" has 3 + 1 + 3 + 1 + 11 = 19 characters, which checks the length field
    // against a figure worked out by hand.
    EXPECT_EQ(error_table[E_NOT_YET_IMPLEMENTED].length, 19);
    // Ties the table size to the last code. A code added after it without changing this line makes
    // the test fail.
    EXPECT_EQ(E_TABLE_SIZE, E_NEXT_PROGRAM_LOCKED + 1);
}

TEST(CommandArgRecord, FreshRecordIsEmpty) {
    // Declared without an initialiser on purpose of the check: the record's own defaults have to
    // empty it, down to each byte of the payload.
    CommandArg arg;
    EXPECT_EQ(arg.kind, AK_NONE);
    EXPECT_EQ(arg.length, 0);
    EXPECT_EQ(arg.target, ARG_TARGET_UNRESOLVED);
    for (unsigned char b : arg.payload.bytes)
        EXPECT_EQ(b, 0);
}

// The names the engine's code uses for command numbers, read back from the
// table: a name on the wrong number binds a handler to another command.
TEST(CommandNumbers, NamesMatchTheTable) {
    // Names are given as stored bytes, with marked letters in octal: \305 is a marked E, because
    // 69 + 128 = 197. They end at the first zero byte, so a name containing ÷ could not be listed
    // here.
    const struct {
        int command;
        const char *name;
    } cases[] = {
        {CMD_STO, "STO"},          {CMD_RCL, "RCL"},           {CMD_FIX, "FIX"},
        {CMD_SCI, "SCI"},          {CMD_ENG, "ENG"},           {CMD_SIZE, "SIZE"},
        {CMD_INPUT, "INPUT"},      {CMD_XROM, "XROM"},         {CMD_VARMENU, "VARM\305\316\325"},
        {CMD_GETKEY, "GETK\305\331"}, {CMD_MENU, "MENU"},     {CMD_CUSTOM, "CUST\317\315"},
        {CMD_EXITALL, "EXITA\314\314"}, {CMD_WIDTH, "WIDTH"}, {CMD_HEIGHT, "HEIGHT"},
        {CMD_HEADER, "H\305\301D\305R"}, {CMD_ROW_PLUS, "ROW+"}, {CMD_ROW_MINUS, "ROW-"},
        {CMD_COL_PLUS, "COL+"},    {CMD_COL_MINUS, "COL-"},    {CMD_GETDS, "GETDS"},
        {CMD_SETDS, "SETDS"},      {CMD_1LINE, "1LINE"},       {CMD_NLINE, "NLINE"},
        {CMD_LTOP, "LTOP"},        {CMD_ATOP, "ATOP"},         {CMD_HFLAGS, "HFL\301G\323"},
        {CMD_HPOLAR, "HPOL\301\322"}, {CMD_STK, "STK"},       {CMD_DIRS, "DIRS"},
        {CMD_DIR_FCN, "DIR.FCN"},  {CMD_UNITS, "UNITS"},       {CMD_UNIT_FCN, "UNIT.FCN"},
        {CMD_EQN, "EQN"},          {CMD_EQN_FCN, "EQN.FCN"},   {CMD_KEY1_GTO, "KEY 1 GTO"},
        {CMD_KEY_GTO_LAST, "KEY 9 GTO"}, {CMD_KEY1_XEQ, "KEY 1 XEQ"}, {CMD_KEY_XEQ_LAST, "KEY 9 XEQ"},
        {CMD_CLLCD, "CLLCD"},      {CMD_AGRAPH, "AGRA\320\310"},    {CMD_PIXEL, "PIXEL"},
        {CMD_BEEP, "BEEP"},        {CMD_TONE, "TONE"},         {CMD_LINE, "LINE"},
        {CMD_LIFE, "LIFE"},
    };
    for (const auto &c : cases) {
        // Indexes the table directly with the constant, without any lookup, so hidden commands
        // such as KEY 1 GTO can be checked as well.
        const CommandEntry &e = command_table[c.command];
        EXPECT_EQ(std::string(e.name, e.name_length), c.name) << "command " << c.command;
    }
    // The eighteen hidden assignment steps carry no name.
    EXPECT_EQ(command_table[CMD_ASSIGN_FIRST].name_length, 0);
    // Only the two ends are tested for an empty name; the line below fixes how many numbers lie
    // between them.
    EXPECT_EQ(command_table[CMD_ASSIGN_LAST].name_length, 0);
    EXPECT_EQ(CMD_ASSIGN_LAST - CMD_ASSIGN_FIRST + 1, 18);
}

// The catalogue and the redisplay name these commands by number where they
// once looked them up by name on every draw: each name still finds it.
TEST(CommandNumbers, NamesLookedUpOnceFindTheSameCommands) {
    const struct {
        const char *name;
        // Given explicitly because "STO\000" ends in the zero byte that stands for ÷. Measured as
        // a C string it would be three long and find STO instead of STO÷.
        int length;
        int command;
    } cases[] = {
        {"GTO", 3, CMD_GTO},      {"XEQ", 3, CMD_XEQ},         {"PRP", 3, CMD_PRP},
        {"PGMINT", 6, CMD_PGMINT}, {"PGMSLV", 6, CMD_PGMSLV},  {"HEAD", 4, CMD_HEAD},
        {"STO", 3, CMD_STO},      {"STO+", 4, CMD_STO_PLUS},   {"STO-", 4, CMD_STO_MINUS},
        {"STO\001", 4, CMD_STO_MUL}, {"STO\000", 4, CMD_STO_DIV}, {"LSTO", 4, CMD_LSTO},
        {"ASTO", 4, CMD_ASTO},    {"LASTO", 5, CMD_LASTO},     {"XASTO", 5, CMD_XASTO},
        {"LXASTO", 6, CMD_LXASTO}, {"GSTO", 4, CMD_GSTO},      {"ISG", 3, CMD_ISG},
        {"DSE", 3, CMD_DSE},      {"X<>", 3, CMD_X_SWAP},      {"CLV", 3, CMD_CLV},
        {"LCLV", 4, CMD_LCLV},    {"INDEX", 5, CMD_INDEX},     {"EDITN", 5, CMD_EDITN},
        {"DIM", 3, CMD_DIM},
    };
    for (const auto &c : cases)
        EXPECT_EQ(key_find_command_by_name(c.name, c.length), c.command) << std::string(c.name, c.length);
}
