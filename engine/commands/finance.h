// Time value of money: the five solvers, the stack forms $N, $I%YR, $PV,
// $PMT and $FV, and the compound-interest factors SPPV, SPFV, USPV, USFV.
//
// Cash-flow signs: money received is positive, money paid out negative.
// With i = I%YR / (100 * P/YR), v = (1 + i)^-N and B = BEGIN every solver
// answers  PV + (1 + i*B) * PMT * (1 - v) / i + FV * v = 0
// (PV + PMT * N + FV = 0 when i = 0).
#pragma once

#include "core/command_table.h"
#include "numbers/errors.h"
#include "numbers/real.h"

// P/YR = 0 or BEGIN neither 0 nor 1 gives E_INVALID_DATA.  Then a given
// rate slot becomes the periodic rate as a fraction, and with BEGIN = 1 a
// given payment slot is multiplied by (1 + rate).
ErrorCode fin_tvm_validate(const CalcReal &p_yr, const CalcReal &begin, CalcReal *rate,
                           CalcReal *payment);

// Each solver takes its inputs (copies it may change) and writes one answer.
ErrorCode fin_solve_n(CalcReal &i_yr, CalcReal &pv, CalcReal &pmt, CalcReal &fv, CalcReal &p_yr,
                      CalcReal &begin, CalcReal *n);
ErrorCode fin_solve_i(CalcReal &n, CalcReal &pv, CalcReal &pmt, CalcReal &fv, CalcReal &p_yr,
                      CalcReal &begin, CalcReal *i_yr);
ErrorCode fin_solve_pv(CalcReal &n, CalcReal &i_yr, CalcReal &pmt, CalcReal &fv, CalcReal &p_yr,
                       CalcReal &begin, CalcReal *pv);
ErrorCode fin_solve_pmt(CalcReal &n, CalcReal &i_yr, CalcReal &pv, CalcReal &fv, CalcReal &p_yr,
                        CalcReal &begin, CalcReal *pmt);
ErrorCode fin_solve_fv(CalcReal &n, CalcReal &i_yr, CalcReal &pv, CalcReal &pmt, CalcReal &p_yr,
                       CalcReal &begin, CalcReal *fv);

using FinSolver = ErrorCode (*)(CalcReal &, CalcReal &, CalcReal &, CalcReal &, CalcReal &,
                                CalcReal &, CalcReal *);

// The most Newton steps the rate search takes before giving up.
constexpr int FIN_RATE_MAX_STEPS = 1000;

// The rate search of fin_solve_i on an end-mode problem with PMT != 0:
// Newton's method from the start value in *rate, at most max_steps steps
// (E_NO_SOLUTION_FOUND past them).
ErrorCode fin_rate_newton(const CalcReal &n, const CalcReal &pv, const CalcReal &pmt,
                          const CalcReal &fv, CalcReal *rate, int max_steps);

// The six inputs leave the stack: the old X goes to LASTx, the answer takes
// the sixth level's place as the new X.
ErrorCode fin_stack_result(const CalcReal &answer);

ErrorCode fin_single_payment_factor(bool present);
ErrorCode fin_uniform_series_factor(bool present);

// ---- amortization ----------------------------------------------------------------------------
// The schedule of the TVM loan, kept in the 15-cell real matrix "AMORT"
// while the AMORT and TABLE menus are open.

// FIRST, LAST and INCR of the printed table are whole numbers up to this.
constexpr int32_t FIN_AMORT_TABLE_MAX = 1000000;

struct RealMatrixValue;

// The amortization state that lives across keys: the status rows' label
// order and GO's print job.  Written by finance_amort.cpp only (the state
// file's reader restores label_order in place).
struct AmortState {
    // Which results the status rows show, most recently pushed first: the
    // digits 1 Interest, 2 Principal, 3 Balance, each once; 0 stands for 321.
    // Kept in the state file.
    int32_t label_order = 0;
    RealMatrixValue *print_job = nullptr;   // the working copy GO prints from, owned; none idle
    int32_t job_last = 0;         // LAST of the table being printed
    int32_t job_incr = 0;         // its INCR: payments per group
    int32_t job_advance_to = 0;   // payments to run through before the first group
    int32_t job_group_left = 0;   // payments still to run in the group under way
};
namespace finance_detail { extern AmortState amort; }   // written by finance_amort.cpp only
inline const AmortState &amort_state() { return finance_detail::amort; }
bool fin_amort_label_order_valid(int32_t order);

// The status rows after AMORT, NEXT and #P (k = 0) or after INT, PRIN, BAL
// (k = 1 to 3); the FIRST (0), LAST (1) or INCR (2) row.  They show nothing
// when the state is missing or bad, and return its error.
ErrorCode fin_amort_show_status(int k);
ErrorCode fin_amort_show_param(int k);
// The AMORT menu's exit callback: the state goes with the two menus.
ErrorCode fin_amort_menu_exit(int next_id, bool exit_all);
// Installs fin_amort_menu_exit (the engine's registration step).
void amort_register();
// GO's print job: one group of the table per call.
ErrorCode fin_amort_print_step(bool interrupted);
// Drops a print job under way and the label order (memory clear, quit).
void fin_amort_reset();
