// The parser over a large fixed corpus, against the outputs it gave when the
// corpus was recorded: every built-in and recall name in upper, lower and
// mixed case, cut short, lengthened and with a letter changed, in call,
// element and plain shapes, in both modes; the equations of the other tests'
// data files; and random token soups and random expressions.  Each case's
// tree dump (or error position), the root's text position and the mode flags
// are hashed, 32 cases to a line of tests/data/eqn_parse_corpus_*.txt.
// VORNAK_WRITE_PARSE_CORPUS=1 rewrites the file from the current parser: do
// that only when a change of the parser's results is intended.  Beside it,
// each of the parser's name tables is looked up the old way, by a scan, and
// the answers compared with its hash lookup.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "equations/eqn_data.h"
#include "equations/eqn_parser.h"

namespace {

struct CorpusCase {
    std::string text;
    bool comp;   // the caller's mode
};

// Names the parser reads as something other than a variable when they
// stand alone, and names that are close to built-ins without being one.
const char *const plain_names[] = {
    "PI", "\x07", "RAN#", "CDATE", "CTIME", "NEWLIST", "\x05X", "\x05X2", "\x05Y", "\x05Y2", "\x05XY",
    "\x05N", "\x05LNX", "\x05LNX2", "\x05LNY", "\x05LNY2", "\x05LNXLNY", "\x05XLNY", "\x05YLNX", "WMEAN",
    "CORR", "SLOPE", "YINT", "MEANX", "MEANY", "SDEVX", "SDEVY", "LASTX", "REGX", "REGY", "REGZ", "REGT",
    "BREAK", "CONTINUE", "STACK", "ITEM", "NOT", "AND", "OR", "XOR", "STD", "COMP", "X", "A1", "F", "E",
    "I", "R", "T", "H", "P", "V", "\x05", "\x03", "MEAN", "SDEV", "REG", "LAST", "SINH", "ASINH",
};

std::vector<std::string> name_variants(const std::string &n) {
    std::vector<std::string> out{n};
    std::string lower = n, mixed = n;
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (size_t i = 1; i < mixed.size(); i++)
        mixed[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(mixed[i])));
    if (lower != n) out.push_back(lower);
    if (mixed != n && mixed != lower) out.push_back(mixed);
    if (n.size() > 1) out.push_back(n.substr(0, n.size() - 1));
    out.push_back(n + "X");
    out.push_back(n + "1");
    std::string changed = n;
    changed.back() = changed.back() == 'Z' ? 'A' : static_cast<char>(changed.back() + 1);
    out.push_back(changed);
    return out;
}

// Shapes around a name: "@" stands for it.
const char *const shapes[] = {
    "@", "@(X)", "@(X:Y)", "@(X:Y:Z)", "@(X:Y:Z:W)", "@(I:1:N:1:I*X)", "@(A:B:C:D:E:F)", "@()",
    "@[1]", "@[1:2]", "1+@*2", "@(A<B:1:2)", "@(X^2 :X:0:1)", "@(ITEM(M:1:2):3)", "@(M[1]:3)",
    "F(X):@(X)", "@(@(X))", "@(I:I<3:I+1:BREAK)", "-@^2_\"m\"", "@(\"a\":{1:2}:[[1]:[2]])",
};

// Pieces of random token soups.
const char *const soup_pieces[] = {
    "+", "-", "*", "/", "^", "\x1e", "_", "(", ")", "[", "]", "{", "}", ":", "=", "<", ">", "<=", ">=",
    "<>", "!=", "!", " ", "AND", "OR", "XOR", "NOT", "1", "2.5", "0", "1E3", "1E", ".5", "1.2.3", "3,5",
    "\"s\"", "\"a\\\"b", "\x00", "\x01", "\x09", "\x0b", "\x0c", "STD:", "COMP:", ":STD:", ":COMP:",
};

uint64_t fnv1a(uint64_t h, const std::string &s) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string random_name(std::mt19937 *rng) {
    int pick = static_cast<int>((*rng)() % 4);
    if (pick == 0) return plain_names[(*rng)() % (sizeof plain_names / sizeof plain_names[0])];
    std::string n = parse_names_at(PARSE_BUILTINS, static_cast<int>((*rng)() % static_cast<uint32_t>(parse_names_count(PARSE_BUILTINS))));
    std::vector<std::string> v = name_variants(n);
    return pick == 1 ? n : v[(*rng)() % v.size()];
}

std::string random_soup(std::mt19937 *rng) {
    std::string text;
    int tokens = 1 + static_cast<int>((*rng)() % 12);
    for (int i = 0; i < tokens; i++) {
        if ((*rng)() % 3 == 0) {
            text += random_name(rng);
        } else {
            const char *piece = soup_pieces[(*rng)() % (sizeof soup_pieces / sizeof soup_pieces[0])];
            text += piece[0] == '\0' ? std::string(1, '\0') : std::string(piece);
        }
    }
    return text;
}

// A random expression that is mostly well formed: calls get one argument
// fewer to one more than they usually take.
std::string random_expression(std::mt19937 *rng, int depth) {
    uint32_t pick = (*rng)() % (depth > 3 ? 3 : 7);
    switch (pick) {
    case 0: return random_name(rng);
    case 1: return std::to_string((*rng)() % 20);
    case 2: return "\"t" + std::to_string((*rng)() % 3) + "\"";
    case 3: {
        static const char *const ops[] = {"+", "-", "*", "/", "^", "=", "<", ">=", "<>", " AND ", " OR ", "_"};
        std::string left = random_expression(rng, depth + 1);   // one draw after another
        const char *op = ops[(*rng)() % 12];
        return left + op + random_expression(rng, depth + 1);
    }
    case 4: return "(" + random_expression(rng, depth + 1) + ")";
    case 5: return "-" + random_expression(rng, depth + 1);
    default: {
        std::string text = random_name(rng) + "(";
        int args = static_cast<int>((*rng)() % 6);
        for (int i = 0; i < args; i++) text += (i ? ":" : "") + random_expression(rng, depth + 1);
        return text + ")";
    }
    }
}

std::vector<CorpusCase> build_corpus() {
    std::vector<std::string> names;
    for (int i = 0; i < parse_names_count(PARSE_BUILTINS); i++) names.push_back(parse_names_at(PARSE_BUILTINS, i));
    for (const char *n : plain_names) names.push_back(n);
    std::vector<CorpusCase> corpus;
    for (const std::string &name : names) {
        for (const std::string &v : name_variants(name)) {
            for (const char *shape : shapes) {
                std::string text;
                for (const char *c = shape; *c; c++) {
                    if (*c == '@') text += v;
                    else text += *c;
                }
                corpus.push_back({text, false});
                corpus.push_back({text, true});
            }
        }
    }
    for (const char *file : {"eqn_eval.txt", "eqn_isolate.txt", "eqn_builtins.txt"}) {
        std::ifstream in(std::string(VORNAK_TEST_DATA) + "/" + file, std::ios::binary);
        EXPECT_TRUE(in.good()) << file;
        std::string line;
        bool builtins = std::string(file) == "eqn_builtins.txt";
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string text;
            std::getline(fields, text, '\t');
            if (builtins) std::getline(fields, text, '\t');   // after the kind
            corpus.push_back({text, false});
            corpus.push_back({text, true});
        }
    }
    std::mt19937 rng(54);
    for (int i = 0; i < 12000; i++) corpus.push_back({random_soup(&rng), rng() % 2 == 0});
    for (int i = 0; i < 12000; i++) corpus.push_back({random_expression(&rng, 0), rng() % 2 == 0});
    return corpus;
}

// What one parse gives, as text.
std::string parse_outcome(const CorpusCase &c) {
    bool mode = c.comp, given = false;
    int pos = -5;
    Evaluator *tree = parse_equation_text(c.text.data(), static_cast<int>(c.text.size()), &mode, &given, &pos);
    std::string out = std::string(mode ? "C" : "S") + (given ? "G" : "-");
    if (tree == nullptr) return out + "ERR@" + std::to_string(pos);
    out += "@" + std::to_string(tree->text_position()) + " ";
    tree->dump(&out);
    delete tree;
    return out;
}

constexpr size_t CASES_PER_LINE = 32;

std::string corpus_file() {
    return std::string(VORNAK_TEST_DATA) + (VORNAK_BINARY ? "/eqn_parse_corpus_binary.txt" : "/eqn_parse_corpus_decimal.txt");
}

TEST(EqnParseCorpus, EveryCaseGivesTheRecordedResult) {
    std::vector<CorpusCase> corpus = build_corpus();
    std::vector<std::string> outcomes;
    outcomes.reserve(corpus.size());
    for (const CorpusCase &c : corpus) outcomes.push_back(parse_outcome(c));
    std::vector<uint64_t> hashes;
    for (size_t i = 0; i < corpus.size(); i += CASES_PER_LINE) {
        uint64_t h = 14695981039346656037ull;
        for (size_t k = i; k < i + CASES_PER_LINE && k < corpus.size(); k++)
            h = fnv1a(fnv1a(h, corpus[k].text + (corpus[k].comp ? "\x01" : "\x02")), outcomes[k] + "\n");
        hashes.push_back(h);
    }
    const char *write = std::getenv("VORNAK_WRITE_PARSE_CORPUS");
    if (write != nullptr && std::string(write) == "1") {
        std::ofstream out(corpus_file(), std::ios::binary | std::ios::trunc);
        out << "# " << corpus.size() << " cases, " << CASES_PER_LINE
            << " to a line (tests/equations/test_eqn_parse_corpus.cpp)\n";
        char buf[24];
        for (uint64_t h : hashes) {
            std::snprintf(buf, sizeof buf, "%016llx\n", static_cast<unsigned long long>(h));
            out << buf;
        }
        ASSERT_TRUE(out.good());
        return;
    }
    std::ifstream in(corpus_file(), std::ios::binary);
    ASSERT_TRUE(in.good()) << corpus_file();
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "# " + std::to_string(corpus.size()) + " cases, " + std::to_string(CASES_PER_LINE) +
                        " to a line (tests/equations/test_eqn_parse_corpus.cpp)");
    size_t index = 0, mismatches = 0;
    while (std::getline(in, line) && index < hashes.size()) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hashes[index]));
        if (line != buf && mismatches++ < 10) {
            std::string shown;
            for (size_t k = index * CASES_PER_LINE; k < (index + 1) * CASES_PER_LINE && k < corpus.size(); k++)
                shown += "\n  " + testing::PrintToString(corpus[k].text) + (corpus[k].comp ? " COMP" : " STD") +
                         " -> " + testing::PrintToString(outcomes[k]);
            ADD_FAILURE() << "cases " << index * CASES_PER_LINE << ".. differ from the recording:" << shown;
        }
        index++;
    }
    EXPECT_EQ(index, hashes.size()) << "lines in " << corpus_file();
    EXPECT_EQ(mismatches, 0u);
}

// The way names were found before the hash tables: a scan of the whole
// table, the last entry of that name winning.  The reference for the lookup.
int scan_table(ParseNames table, const std::string &name) {
    int found = -1;
    for (int i = 0; i < parse_names_count(table); i++)
        if (name == parse_names_at(table, i)) found = i;
    return found;
}

TEST(EqnParseCorpus, NameLookupsFindWhatAScanOfTheirTablesFinds) {
    const ParseNames tables[] = {PARSE_BUILTINS, PARSE_PLAIN_NAMES, PARSE_BINARY_NODES};
    std::vector<std::string> candidates{"", std::string("SIN\0", 4), std::string("\0SIN", 4), " SIN", "SIN "};
    for (ParseNames table : tables) {
        for (int i = 0; i < parse_names_count(table); i++) {
            std::string name = parse_names_at(table, i);
            for (size_t cut = 1; cut < name.size(); cut++) candidates.push_back(name.substr(0, cut));
            for (const std::string &v : name_variants(name)) candidates.push_back(v);
            candidates.push_back(name + name);
        }
    }
    for (const char *n : plain_names)
        for (const std::string &v : name_variants(n)) candidates.push_back(v);
    // Random strings over the letters the names use, most of them short.
    std::mt19937 rng(5454);
    const char alphabet[] = "ABCDEFGHILMNOPQRSTUVXYZ0123456789#?%$\x03\x05\x07\x0f";
    for (int i = 0; i < 30000; i++) {
        std::string s;
        for (size_t len = rng() % 7; len > 0; len--) s += alphabet[rng() % (sizeof alphabet - 1)];
        candidates.push_back(s);
    }
    for (ParseNames table : tables) {
        int hits = 0;
        for (const std::string &c : candidates) {
            int want = scan_table(table, c);
            hits += want >= 0;
            ASSERT_EQ(parse_names_find(table, c), want) << "table " << table << ": " << testing::PrintToString(c);
        }
        EXPECT_GE(hits, parse_names_count(table));   // each name, at least, was found
    }
}

}  // namespace
