#!/usr/bin/env python3
"""Grammar compiler: builds the lexer automaton ("XLSS" table) and the LALR(1)
parser table ("CYSS" table) that the table-driven lexer and parser engines of
src/parsers read, from one grammar file.

Grammar file (one directive or rule per line; a line whose first non-blank
character is '#' is a comment):

  %token NAME NUMBER ["display"]   a terminal: the name used in rules, its token
                                   number, and the name the lexer class reports
                                   (default: NAME)
  %left / %right / %nonassoc SYM.. precedence levels, lowest first
  %start NAME                      start symbol (default: left side of the first rule)
  %expect N / %expect-rr N         the number of shift/reduce and reduce/reduce
                                   conflicts the grammar is known to have (default 0)

  %lexer LIST                      starts an expression list (the first is list 0)
  PATTERN ACTION...                a rule: the pattern runs to the first blank outside
                                   brackets and quotes; ACTION is a token (name,
                                   "display" or number), and optionally `ignore`,
                                   `push LIST`, `pop`, `switch LIST`. The longest
                                   match wins, then the earlier rule.

  %grammar                         the productions follow, yacc style:
  lhs : sym sym ... [%prec SYM] [@Name] | ... ;
                                   a symbol is a name or the "display" of a token;
                                   `error` is the error token; @Name names the
                                   production for the reduce actions. Productions are
                                   numbered from 1 in the order written; production
                                   0 is start -> <start symbol> end-of-input.

Patterns: literals, "quoted text", . (any byte but line feed), [classes] with
ranges and ^, escapes \\n \\t \\r \\f \\b \\v \\0 \\xHH and \\<any>, grouping, |, *, +, ?,
{n}, {n,}, {n,m}. Characters are bytes (0-255).

Outputs: --lex FILE, --yacc FILE (binary tables), --bison FILE (the productions
as a bison grammar, for cross-checking the automaton), --report FILE (states with
their kernel items and the conflicts found), --productions FILE (one row
KX_PRODUCTION(number, Name, "left side", "right side") per production, for the
reduce actions to switch on names; every production needs its @Name). Exit status 1 with a message on
any error in the grammar, including conflicts other than those expected.
"""

import argparse
import struct
import sys

EOF_TOKEN = -1
ERROR_TOKEN = -2
EOF_NAME = "$eof"
ERROR_NAME = "error"
SOI = 256  # the start-of-input pseudo character, table code -1

FLAG_POP = 0x08
FLAG_FINAL = 0x10
FLAG_PUSH = 0x20
FLAG_IGNORE = 0x40

ACT_SHIFT = 0x40000000
ACT_REDUCE = 0x20000000
ACT_ACCEPT = 0x10000000

NONTERMINAL_BASE = 0x4001
MAX_YACC_HEADER = 65528


class GrammarError(Exception):
    pass


# --------------------------------------------------------------------------
# Grammar file reading


class Rule:
    def __init__(self, pattern, token, ignore, action, target, line):
        self.pattern = pattern
        self.token = token
        self.ignore = ignore
        self.action = action  # None, "push", "pop", "switch"
        self.target = target  # list name for push/switch
        self.line = line


class Production:
    def __init__(self, lhs, rhs, prec, line, name=None):
        self.lhs = lhs
        self.rhs = rhs
        self.prec = prec  # terminal name whose precedence applies, or None
        self.line = line
        self.name = name  # the @Name of the production, or None


class Grammar:
    def __init__(self):
        self.tokens = {}  # name -> number
        self.display = {}  # name -> display name
        self.precedence = {}  # terminal -> (level, assoc)
        self.start = None
        self.expect_sr = 0
        self.expect_rr = 0
        self.lists = []  # [(name, [Rule])]
        self.productions = []  # index 0 is the augmented start production
        self.nonterminals = []  # in order of first definition


def split_fields(text, line_no):
    """Splits a directive line into blank-separated fields; "quoted" fields keep blanks."""
    fields = []
    i = 0
    while i < len(text):
        c = text[i]
        if c.isspace():
            i += 1
            continue
        if c == '"':
            j = i + 1
            value = []
            while j < len(text) and text[j] != '"':
                if text[j] == '\\' and j + 1 < len(text):
                    j += 1
                value.append(text[j])
                j += 1
            if j >= len(text):
                raise GrammarError("line %d: unterminated quoted name" % line_no)
            fields.append(('"', ''.join(value)))
            i = j + 1
            continue
        if c == "'":
            j = text.find("'", i + 1)
            if j < 0:
                raise GrammarError("line %d: unterminated quoted name" % line_no)
            fields.append(('"', text[i + 1:j]))
            i = j + 1
            continue
        if c in ':|;':
            fields.append((c, c))
            i += 1
            continue
        j = i
        while j < len(text) and not text[j].isspace() and text[j] not in ':|;"\'':
            j += 1
        fields.append(('w', text[i:j]))
        i = j
    return fields


def split_pattern(text, line_no):
    """Splits a lexer rule line into the pattern and the action words."""
    i = 0
    depth_class = False
    quoted = False
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            i += 2
            continue
        if quoted:
            if c == '"':
                quoted = False
        elif depth_class:
            if c == ']':
                depth_class = False
        elif c == '"':
            quoted = True
        elif c == '[':
            depth_class = True
        elif c.isspace():
            break
        i += 1
    if quoted or depth_class:
        raise GrammarError("line %d: unterminated pattern" % line_no)
    return text[:i], split_fields(text[i:], line_no)


def read_grammar(path):
    g = Grammar()
    section = None
    current_rules = None
    prod_text = []  # (line_no, fields)
    prec_level = 0
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for line_no, raw in enumerate(lines, 1):
        stripped = raw.strip()
        if not stripped or stripped.startswith('#'):
            continue
        if stripped.startswith('%') and not (section == "lexer" and not is_directive(stripped)):
            fields = split_fields(stripped, line_no)
            word = fields[0][1]
            args = fields[1:]
            if word == "%token":
                if len(args) not in (2, 3) or args[0][0] != 'w' or args[1][0] != 'w':
                    raise GrammarError("line %d: %%token NAME NUMBER [\"display\"]" % line_no)
                name = args[0][1]
                try:
                    number = int(args[1][1], 0)
                except ValueError:
                    raise GrammarError("line %d: bad token number %s" % (line_no, args[1][1]))
                if name in g.tokens or name in (EOF_NAME, ERROR_NAME):
                    raise GrammarError("line %d: token %s declared twice" % (line_no, name))
                if number in g.tokens.values() or number < 0 or number >= NONTERMINAL_BASE:
                    raise GrammarError("line %d: token number %d used twice or out of range" %
                                       (line_no, number))
                g.tokens[name] = number
                g.display[name] = args[2][1] if len(args) == 3 else name
            elif word in ("%left", "%right", "%nonassoc"):
                prec_level += 1
                for kind, name in args:
                    g.precedence[("display", name) if kind == '"' else name] = (prec_level, word[1:])
            elif word == "%start":
                g.start = args[0][1]
            elif word == "%expect":
                g.expect_sr = int(args[0][1])
            elif word == "%expect-rr":
                g.expect_rr = int(args[0][1])
            elif word == "%lexer":
                if len(args) != 1:
                    raise GrammarError("line %d: %%lexer LISTNAME" % line_no)
                section = "lexer"
                current_rules = []
                if any(name == args[0][1] for name, _ in g.lists):
                    raise GrammarError("line %d: expression list %s defined twice" % (line_no, args[0][1]))
                g.lists.append((args[0][1], current_rules))
            elif word == "%grammar":
                section = "grammar"
            else:
                raise GrammarError("line %d: unknown directive %s" % (line_no, word))
            continue
        if section == "lexer":
            pattern, actions = split_pattern(stripped, line_no)
            current_rules.append(parse_rule_actions(pattern, actions, line_no))
        elif section == "grammar":
            prod_text.append((line_no, split_fields(stripped, line_no)))
        else:
            raise GrammarError("line %d: text outside a section" % line_no)
    resolve_precedence_names(g)
    parse_productions(g, prod_text)
    resolve_rule_tokens(g)
    return g


def is_directive(text):
    word = text.split()[0]
    return word in ("%lexer", "%grammar", "%token", "%left", "%right", "%nonassoc", "%start",
                    "%expect", "%expect-rr")


def parse_rule_actions(pattern, actions, line_no):
    token = None
    ignore = False
    action = None
    target = None
    i = 0
    while i < len(actions):
        kind, word = actions[i]
        if kind == 'w' and word == "ignore":
            ignore = True
        elif kind == 'w' and word in ("push", "switch"):
            if i + 1 >= len(actions):
                raise GrammarError("line %d: %s needs a list name" % (line_no, word))
            action, target = word, actions[i + 1][1]
            i += 1
        elif kind == 'w' and word == "pop":
            action = "pop"
        else:
            if token is not None:
                raise GrammarError("line %d: two tokens for one rule" % line_no)
            token = (kind, word)
        i += 1
    if token is None:
        raise GrammarError("line %d: rule without token" % line_no)
    return Rule(pattern, token, ignore, action, target, line_no)


def token_by_reference(g, ref, line_no):
    kind, word = ref
    if kind == '"':
        for name, display in g.display.items():
            if display == word:
                return name
        raise GrammarError("line %d: no token is displayed as \"%s\"" % (line_no, word))
    if word in g.tokens:
        return word
    try:
        number = int(word, 0)
    except ValueError:
        raise GrammarError("line %d: unknown token %s" % (line_no, word))
    for name, n in g.tokens.items():
        if n == number:
            return name
    raise GrammarError("line %d: undeclared token number %d" % (line_no, number))


def resolve_rule_tokens(g):
    names = [name for name, _ in g.lists]
    for _, rules in g.lists:
        for r in rules:
            r.token = token_by_reference(g, r.token, r.line)
            if r.action in ("push", "switch") and r.target not in names:
                raise GrammarError("line %d: unknown expression list %s" % (r.line, r.target))
            if r.action in ("push", "switch"):
                r.target = names.index(r.target)


def resolve_precedence_names(g):
    resolved = {}
    for key, value in g.precedence.items():
        if isinstance(key, tuple):
            name = token_by_reference(g, ('"', key[1]), 0)
        else:
            name = key
        if name not in g.tokens:
            raise GrammarError("precedence given for unknown token %s" % name)
        resolved[name] = value
    g.precedence = resolved


def parse_productions(g, prod_text):
    fields = []
    for line_no, fs in prod_text:
        fields.extend((line_no, f) for f in fs)
    i = 0
    rules = []
    while i < len(fields):
        line_no, (kind, lhs) = fields[i]
        if kind != 'w' or i + 1 >= len(fields) or fields[i + 1][1][0] != ':':
            raise GrammarError("line %d: expected 'name :'" % line_no)
        if lhs in g.tokens or lhs in (EOF_NAME, ERROR_NAME):
            raise GrammarError("line %d: token %s used as left side" % (line_no, lhs))
        i += 2
        alternative = []
        prec = None
        name = None
        while True:
            if i >= len(fields):
                raise GrammarError("line %d: missing ';' after the rules of %s" % (line_no, lhs))
            ln, (kind, word) = fields[i]
            i += 1
            if kind in ('|', ';'):
                rules.append(Production(lhs, alternative, prec, ln, name))
                alternative, prec, name = [], None, None
                if kind == ';':
                    break
            elif kind == 'w' and word.startswith("@"):
                if name is not None or not word[1:].isidentifier():
                    raise GrammarError("line %d: a production takes one @Name, an identifier" % ln)
                name = word[1:]
            elif kind == 'w' and word == "%prec":
                if i >= len(fields):
                    raise GrammarError("line %d: %%prec needs a token" % ln)
                prec = token_by_reference(g, fields[i][1], ln)
                i += 1
            elif kind == 'w' and word == "%empty":
                pass
            else:
                alternative.append((ln, kind, word))
    if not rules:
        return
    for p in rules:
        if p.lhs not in g.nonterminals:
            g.nonterminals.append(p.lhs)
    for p in rules:
        symbols = []
        for ln, kind, word in p.rhs:
            if kind == '"':
                symbols.append(token_by_reference(g, (kind, word), ln))
            elif word == ERROR_NAME or word in g.tokens or word in g.nonterminals:
                symbols.append(word)
            else:
                raise GrammarError("line %d: symbol %s is neither a token nor defined" % (ln, word))
        p.rhs = symbols
    start = g.start or rules[0].lhs
    if start not in g.nonterminals:
        raise GrammarError("start symbol %s has no productions" % start)
    g.productions = [Production("$start", [start, EOF_NAME], None, 0)] + rules


# --------------------------------------------------------------------------
# Lexer: patterns -> NFA -> DFA per expression list


class Nfa:
    def __init__(self):
        self.eps = []  # state -> [targets]
        self.edges = []  # state -> [(charmask, target)]
        self.accept = {}  # state -> rule index

    def new_state(self):
        self.eps.append([])
        self.edges.append([])
        return len(self.eps) - 1


ALL_BYTES = (1 << 256) - 1


def char_mask(c):
    return 1 << c


def range_mask(lo, hi):
    return ((1 << (hi + 1)) - 1) ^ ((1 << lo) - 1)


SIMPLE_ESCAPES = {'n': 10, 't': 9, 'r': 13, 'f': 12, 'b': 8, 'v': 11, '0': 0, 'a': 7, 'e': 27}


class PatternParser:
    """Recursive descent over one pattern; builds NFA fragments (start, end)."""

    def __init__(self, nfa, text, line_no):
        self.nfa = nfa
        self.text = text.encode("latin-1") if isinstance(text, str) else text
        self.pos = 0
        self.line = line_no

    def error(self, message):
        raise GrammarError("line %d: pattern %s: %s at column %d" %
                           (self.line, self.text.decode("latin-1"), message, self.pos + 1))

    def peek(self):
        return self.text[self.pos] if self.pos < len(self.text) else None

    def take(self):
        c = self.peek()
        if c is None:
            self.error("unexpected end")
        self.pos += 1
        return c

    def parse(self):
        frag = self.alternation()
        if self.pos != len(self.text):
            self.error("unexpected character")
        return frag

    def alternation(self):
        frags = [self.concatenation()]
        while self.peek() == ord('|'):
            self.pos += 1
            frags.append(self.concatenation())
        if len(frags) == 1:
            return frags[0]
        s, e = self.nfa.new_state(), self.nfa.new_state()
        for fs, fe in frags:
            self.nfa.eps[s].append(fs)
            self.nfa.eps[fe].append(e)
        return s, e

    def concatenation(self):
        s = self.nfa.new_state()
        end = s
        while self.peek() is not None and self.peek() not in (ord('|'), ord(')')):
            fs, fe = self.repetition()
            self.nfa.eps[end].append(fs)
            end = fe
        return s, end

    def repetition(self):
        atom_start = self.pos
        frag = self.atom()
        atom_end = self.pos
        while True:
            c = self.peek()
            if c == ord('*'):
                self.pos += 1
                frag = self.star(frag)
            elif c == ord('+'):
                self.pos += 1
                frag = self.plus(frag)
            elif c == ord('?'):
                self.pos += 1
                frag = self.optional(frag)
            elif c == ord('{'):
                lo, hi = self.counts()
                frag = self.counted(frag, lo, hi, atom_start, atom_end)
                atom_start, atom_end = None, None
            else:
                return frag

    def counts(self):
        self.pos += 1
        lo = self.number()
        hi = lo
        if self.peek() == ord(','):
            self.pos += 1
            hi = self.number() if self.peek() != ord('}') else None
        if self.take() != ord('}'):
            self.error("'}' expected")
        if hi is not None and hi < lo:
            self.error("bad repetition count")
        return lo, hi

    def number(self):
        start = self.pos
        while self.peek() is not None and ord('0') <= self.peek() <= ord('9'):
            self.pos += 1
        if start == self.pos:
            self.error("repetition count expected")
        return int(self.text[start:self.pos])

    def counted(self, frag, lo, hi, atom_start, atom_end):
        if atom_start is None:
            self.error("nested counted repetition")
        unused = [frag]

        def fresh():
            # Every copy of the atom needs states of its own: parse it again.
            if unused:
                return unused.pop()
            saved = self.pos
            self.pos = atom_start
            f = self.atom()
            self.pos = saved
            return f

        s = self.nfa.new_state()
        end = s
        for _ in range(lo):
            fs, fe = fresh()
            self.nfa.eps[end].append(fs)
            end = fe
        tails = [self.star(fresh())] if hi is None else [self.optional(fresh()) for _ in range(hi - lo)]
        for fs, fe in tails:
            self.nfa.eps[end].append(fs)
            end = fe
        return s, end

    def star(self, frag):
        s, e = self.nfa.new_state(), self.nfa.new_state()
        fs, fe = frag
        self.nfa.eps[s] += [fs, e]
        self.nfa.eps[fe] += [fs, e]
        return s, e

    def plus(self, frag):
        s, e = self.nfa.new_state(), self.nfa.new_state()
        fs, fe = frag
        self.nfa.eps[s].append(fs)
        self.nfa.eps[fe] += [fs, e]
        return s, e

    def optional(self, frag):
        s, e = self.nfa.new_state(), self.nfa.new_state()
        fs, fe = frag
        self.nfa.eps[s] += [fs, e]
        self.nfa.eps[fe].append(e)
        return s, e

    def chars(self, mask):
        s, e = self.nfa.new_state(), self.nfa.new_state()
        self.nfa.edges[s].append((mask, e))
        return s, e

    def escape(self):
        c = self.take()
        ch = chr(c)
        if ch in SIMPLE_ESCAPES:
            return SIMPLE_ESCAPES[ch]
        if ch == 'x':
            digits = self.text[self.pos:self.pos + 2]
            try:
                value = int(digits, 16)
            except ValueError:
                self.error("\\xHH expected")
            if len(digits) != 2:
                self.error("\\xHH expected")
            self.pos += 2
            return value
        return c

    def atom(self):
        c = self.take()
        if c == ord('('):
            frag = self.alternation()
            if self.take() != ord(')'):
                self.error("')' expected")
            return frag
        if c == ord('['):
            return self.chars(self.char_class())
        if c == ord('"'):
            s = self.nfa.new_state()
            end = s
            while True:
                d = self.take()
                if d == ord('"'):
                    break
                if d == ord('\\'):
                    d = self.escape()
                e = self.nfa.new_state()
                self.nfa.edges[end].append((char_mask(d), e))
                end = e
            return s, end
        if c == ord('.'):
            return self.chars(ALL_BYTES & ~char_mask(10))
        if c == ord('\\'):
            return self.chars(char_mask(self.escape()))
        if chr(c) in "*+?{}|)]":
            self.error("character '%s' must be escaped" % chr(c))
        return self.chars(char_mask(c))

    def class_char(self):
        c = self.take()
        if c == ord('\\'):
            return self.escape()
        return c

    def char_class(self):
        negate = False
        if self.peek() == ord('^'):
            negate = True
            self.pos += 1
        mask = 0
        first = True
        while True:
            c = self.peek()
            if c is None:
                self.error("']' expected")
            if c == ord(']') and not first:
                self.pos += 1
                break
            first = False
            lo = self.class_char()
            if self.peek() == ord('-') and self.pos + 1 < len(self.text) and self.text[self.pos + 1] != ord(']'):
                self.pos += 1
                hi = self.class_char()
                if hi < lo:
                    self.error("bad range")
                mask |= range_mask(lo, hi)
            else:
                mask |= char_mask(lo)
        if negate:
            mask = ALL_BYTES & ~mask
        if mask == 0:
            self.error("empty character class")
        return mask


def byte_classes(masks):
    """Coarsest partition of 0..256 (256 = start of input) that every mask respects."""
    signature = {}
    for c in range(257):
        key = tuple((m >> c) & 1 for m in masks)
        signature.setdefault(key, []).append(c)
    return list(signature.values())


def build_dfa(rules):
    """Builds one expression list's DFA. Rules are (Rule, index) in priority order;
    the start-of-input rule is added in front as rule -1."""
    nfa = Nfa()
    start = nfa.new_state()
    soi_s, soi_e = nfa.new_state(), nfa.new_state()
    nfa.edges[soi_s].append((1 << SOI, soi_e))
    nfa.eps[start].append(soi_s)
    nfa.accept[soi_e] = -1
    for index, rule in enumerate(rules):
        fs, fe = PatternParser(nfa, rule.pattern, rule.line).parse()
        if accepts_empty(nfa, fs, fe):
            raise GrammarError("line %d: pattern %s matches the empty text" % (rule.line, rule.pattern))
        nfa.eps[start].append(fs)
        nfa.accept[fe] = index

    def closure(states):
        stack = list(states)
        seen = set(states)
        while stack:
            s = stack.pop()
            for t in nfa.eps[s]:
                if t not in seen:
                    seen.add(t)
                    stack.append(t)
        return frozenset(seen)

    masks = sorted({m for edges in nfa.edges for m, _ in edges})
    classes = byte_classes(masks)
    first = closure([start])
    dfa_index = {first: 0}
    dfa_sets = [first]
    transitions = []
    i = 0
    while i < len(dfa_sets):
        current = dfa_sets[i]
        row = {}
        edges = [(m, t) for s in current for m, t in nfa.edges[s]]
        for cls in classes:
            probe = cls[0]
            targets = [t for m, t in edges if (m >> probe) & 1]
            if not targets:
                continue
            target = closure(targets)
            if target not in dfa_index:
                dfa_index[target] = len(dfa_sets)
                dfa_sets.append(target)
            for c in cls:
                row[c] = dfa_index[target]
        transitions.append(row)
        i += 1

    records = []
    for states in dfa_sets:
        accepted = [nfa.accept[s] for s in states if s in nfa.accept]
        if not accepted:
            records.append((0, 0, 0))
            continue
        winner = min(accepted)
        if winner == -1:
            records.append((EOF_TOKEN, 0, FLAG_FINAL | FLAG_IGNORE))
            continue
        rule = rules[winner]
        flags = FLAG_FINAL
        if rule.ignore:
            flags |= FLAG_IGNORE
        target = 0
        if rule.action == "pop":
            flags |= FLAG_POP
        elif rule.action == "push":
            flags |= FLAG_PUSH
            target = rule.target
        elif rule.action == "switch":
            flags |= FLAG_PUSH | FLAG_POP
            target = rule.target
        records.append((rule.token_number, target, flags))
    return records, transitions


def accepts_empty(nfa, start, end):
    stack = [start]
    seen = {start}
    while stack:
        s = stack.pop()
        if s == end:
            return True
        for t in nfa.eps[s]:
            if t not in seen:
                seen.add(t)
                stack.append(t)
    return False


def row_triples(row):
    triples = []
    codes = sorted(c for c in row if c != SOI)
    i = 0
    while i < len(codes):
        lo = codes[i]
        target = row[lo]
        hi = lo
        while i + 1 < len(codes) and codes[i + 1] == hi + 1 and row[codes[i + 1]] == target:
            i += 1
            hi = codes[i]
        triples.append((lo, hi, target))
        i += 1
    if SOI in row:
        triples.append((-1, -1, row[SOI]))
    return triples


def expression_list_bytes(records, transitions):
    n = len(records)
    header_size = 88
    records_offset = header_size
    row_table_offset = records_offset + 28 * n
    rows = []
    offset = row_table_offset + 4 * n
    row_offsets = []
    for row in transitions:
        triples = row_triples(row)
        data = struct.pack("<i", len(triples)) + b"".join(struct.pack("<iii", *t) for t in triples)
        row_offsets.append(offset)
        rows.append(data)
        offset += len(data)
    size = offset
    header = b"XLSS" + struct.pack("<I", size) + bytes(32) + struct.pack("<IIII", n, size, row_table_offset,
                                                                       records_offset) + bytes(32)
    body = b"".join(struct.pack("<iiI", token, target, flags) + bytes(16) for token, target, flags in records)
    body += b"".join(struct.pack("<I", o) for o in row_offsets)
    body += b"".join(rows)
    assert len(header) == 88
    return header + body


def build_lexer(g):
    if not g.lists:
        raise GrammarError("the grammar has no %lexer section")
    parts = []
    for name, rules in g.lists:
        for r in rules:
            r.token_number = g.tokens[r.token]
        records, transitions = build_dfa(rules)
        parts.append(expression_list_bytes(records, transitions))
    return struct.pack("<I", len(parts)) + b"XLSS" + bytes(28) + b"".join(parts)


# --------------------------------------------------------------------------
# Parser: LR(0) automaton, LALR(1) lookaheads by propagation, table


class Automaton:
    pass


def analyse(g):
    prods = g.productions
    nonterminals = set(g.nonterminals) | {"$start"}
    by_lhs = {}
    for i, p in enumerate(prods):
        by_lhs.setdefault(p.lhs, []).append(i)

    nullable = set()
    changed = True
    while changed:
        changed = False
        for p in prods:
            if p.lhs not in nullable and all(s in nullable for s in p.rhs):
                nullable.add(p.lhs)
                changed = True
    first = {n: set() for n in nonterminals}
    changed = True
    while changed:
        changed = False
        for p in prods:
            before = len(first[p.lhs])
            for s in p.rhs:
                if s in nonterminals:
                    first[p.lhs] |= first[s]
                    if s not in nullable:
                        break
                else:
                    first[p.lhs].add(s)
                    break
            if len(first[p.lhs]) != before:
                changed = True

    def first_of(symbols):
        result = set()
        for s in symbols:
            if s in nonterminals:
                result |= first[s]
                if s not in nullable:
                    return result, False
            else:
                result.add(s)
                return result, False
        return result, True

    def closure0(kernel):
        items = list(kernel)
        seen = set(kernel)
        i = 0
        while i < len(items):
            pi, dot = items[i]
            i += 1
            rhs = prods[pi].rhs
            if dot < len(rhs) and rhs[dot] in nonterminals:
                for q in by_lhs[rhs[dot]]:
                    if (q, 0) not in seen:
                        seen.add((q, 0))
                        items.append((q, 0))
        return items

    # LR(0) states, numbered in order of discovery; symbols in order of first use.
    start_kernel = ((0, 0),)
    states = [start_kernel]
    index = {start_kernel: 0}
    gotos = []
    i = 0
    while i < len(states):
        items = closure0(states[i])
        moves = {}
        order = []
        for pi, dot in items:
            rhs = prods[pi].rhs
            if dot < len(rhs) and rhs[dot] != EOF_NAME:
                x = rhs[dot]
                if x not in moves:
                    moves[x] = []
                    order.append(x)
                moves[x].append((pi, dot + 1))
        row = {}
        for x in order:
            kernel = tuple(sorted(set(moves[x])))
            if kernel not in index:
                index[kernel] = len(states)
                states.append(kernel)
            row[x] = index[kernel]
        gotos.append(row)
        i += 1

    def closure1(items):
        """items: dict (prod, dot) -> set of lookaheads; closed in place."""
        work = list(items.keys())
        while work:
            item = work.pop()
            pi, dot = item
            rhs = prods[pi].rhs
            if dot >= len(rhs) or rhs[dot] not in nonterminals:
                continue
            f, empty = first_of(rhs[dot + 1:])
            la = set(f)
            if empty:
                la |= items[item]
            for q in by_lhs[rhs[dot]]:
                target = (q, 0)
                existing = items.get(target)
                if existing is None:
                    items[target] = set(la)
                    work.append(target)
                elif not la <= existing:
                    existing |= la
                    work.append(target)
        return items

    # Lookahead propagation (spontaneous generation with the dummy symbol '#').
    lookaheads = [{k: set() for k in kernel} for kernel in states]
    propagate = [{k: [] for k in kernel} for kernel in states]
    for si, kernel in enumerate(states):
        for k in kernel:
            items = closure1({k: {'#'}})
            for (pi, dot), la in items.items():
                rhs = prods[pi].rhs
                if dot >= len(rhs) or rhs[dot] == EOF_NAME:
                    continue
                target_state = gotos[si][rhs[dot]]
                target_item = (pi, dot + 1)
                for a in la:
                    if a == '#':
                        propagate[si][k].append((target_state, target_item))
                    else:
                        lookaheads[target_state][target_item].add(a)
    changed = True
    while changed:
        changed = False
        for si, kernel in enumerate(states):
            for k in kernel:
                source = lookaheads[si][k]
                if not source:
                    continue
                for ts, ti in propagate[si][k]:
                    dest = lookaheads[ts][ti]
                    if not source <= dest:
                        dest |= source
                        changed = True

    a = Automaton()
    a.states = states
    a.gotos = gotos
    a.nonterminals = nonterminals
    a.reductions = []  # per state: {prod: set of lookaheads}
    a.accepts = []
    for si, kernel in enumerate(states):
        items = closure1({k: set(lookaheads[si][k]) for k in kernel})
        reds = {}
        accept = False
        for (pi, dot), la in items.items():
            rhs = prods[pi].rhs
            if pi == 0 and dot == 1:
                accept = True
            elif dot == len(rhs):
                reds[pi] = set(la)
        a.reductions.append(reds)
        a.accepts.append(accept)
    return a


def production_precedence(g, p):
    if p.prec is not None:
        return g.precedence.get(p.prec)
    for s in reversed(p.rhs):
        if s in g.tokens:
            return g.precedence.get(s)
    return None


def resolve_actions(g, a):
    """Per state: {terminal: ('s', state) | ('r', prod) | ('a',) | ('e',)} and the conflicts."""
    prods = g.productions
    a.actions = []
    a.conflicts = []
    for si in range(len(a.states)):
        # The error token counts as a shifted symbol here, as does the end of input
        # where the state accepts, so that conflicts with them are found and counted.
        shifts = {x: ('s', t) for x, t in a.gotos[si].items() if x not in a.nonterminals}
        if a.accepts[si]:
            shifts[EOF_NAME] = ('a',)
        reds = {p: set(la) for p, la in a.reductions[si].items()}
        errors = set()
        # Shift/reduce resolved by precedence, production by production (in order).
        for p in sorted(reds):
            prec = production_precedence(g, prods[p])
            for t in sorted(reds[p] & set(shifts)):
                tprec = g.precedence.get(t)
                if prec is None or tprec is None:
                    continue
                if tprec[0] > prec[0] or (tprec[0] == prec[0] and tprec[1] == "right"):
                    reds[p].discard(t)
                elif tprec[0] < prec[0] or tprec[1] == "left":
                    del shifts[t]
                else:  # nonassoc
                    reds[p].discard(t)
                    del shifts[t]
                    errors.add(t)
        sr = rr = 0
        terminals = set(shifts)
        for la in reds.values():
            terminals |= la
        actions = {}
        for t in terminals:
            reducing = [p for p in sorted(reds) if t in reds[p]]
            if t in shifts:
                if reducing:
                    sr += 1
                rr += max(0, len(reducing) - 1)
                actions[t] = shifts[t]
            else:
                rr += len(reducing) - 1
                actions[t] = ('r', reducing[0])
        for t in errors:
            actions.pop(t, None)
        # The error token is never a lookahead: it is entered through the row's error entry.
        actions.pop(ERROR_NAME, None)
        a.actions.append(actions)
        a.conflicts.append((sr, rr))
    remove_unreachable_states(a)


def remove_unreachable_states(a):
    """Drops states that precedence has cut off (no surviving shift or goto leads
    to them) and renumbers the rest in their order."""
    reachable = {0}
    work = [0]
    while work:
        si = work.pop()
        targets = [act[1] for act in a.actions[si].values() if act[0] == 's']
        targets += [t for x, t in a.gotos[si].items() if x in a.nonterminals or x == ERROR_NAME]
        for t in targets:
            if t not in reachable:
                reachable.add(t)
                work.append(t)
    if len(reachable) == len(a.states):
        return
    keep = sorted(reachable)
    number = {old: new for new, old in enumerate(keep)}
    a.states = [a.states[i] for i in keep]
    a.gotos = [{x: number[t] for x, t in a.gotos[i].items() if t in number} for i in keep]
    a.actions = [{t: (('s', number[act[1]]) if act[0] == 's' else act) for t, act in a.actions[i].items()}
                 for i in keep]
    a.conflicts = [a.conflicts[i] for i in keep]
    a.reductions = [a.reductions[i] for i in keep]
    a.accepts = [a.accepts[i] for i in keep]


def build_parser(g, a):
    prods = g.productions
    nt_number = {"$start": 0}
    for i, n in enumerate(g.nonterminals):
        nt_number[n] = NONTERMINAL_BASE + i

    def token_number(t):
        return EOF_TOKEN if t == EOF_NAME else g.tokens[t]

    p_count = len(prods)
    s_count = len(a.states)
    if p_count * 8 + s_count * 4 + 20 > MAX_YACC_HEADER:
        raise GrammarError("parser table too big: %d productions, %d states" % (p_count, s_count))
    if p_count > 0xFFFF:
        raise GrammarError("too many productions")
    prod_offset = 20 + 4 * s_count
    first_row = prod_offset + 8 * p_count
    rows = []
    row_offsets = []
    offset = first_row
    for si in range(s_count):
        actions = a.actions[si]
        entries = []
        for t in sorted(actions, key=token_number, reverse=True):
            act = actions[t]
            if act[0] == 's':
                word = ACT_SHIFT | act[1]
            elif act[0] == 'r':
                word = ACT_REDUCE | act[1]
            else:
                word = ACT_ACCEPT
            entries.append(struct.pack("<Ii", word, token_number(t)))
        gotos = sorted(((nt_number[x], t) for x, t in a.gotos[si].items() if x in a.nonterminals))
        goto_bytes = [struct.pack("<Ii", t, n) for n, t in gotos]
        flags = 0
        tail = b""
        if ERROR_NAME in a.gotos[si]:
            flags |= 0x02
            tail = struct.pack("<Ii", a.gotos[si][ERROR_NAME], ERROR_TOKEN)
        data = struct.pack("<III", flags, len(goto_bytes), len(entries)) + b"".join(entries) + \
            b"".join(goto_bytes) + tail
        row_offsets.append(offset)
        rows.append(data)
        offset += len(data)
    out = b"CYSS" + struct.pack("<HHIII", p_count, 0, s_count, first_row, prod_offset)
    out += b"".join(struct.pack("<I", o) for o in row_offsets)
    for p in prods:
        out += struct.pack("<Ii", len(p.rhs), nt_number[p.lhs])
    out += b"".join(rows)
    return out


# --------------------------------------------------------------------------
# Cross-check outputs


def bison_text(g):
    def name(s):
        if s == ERROR_NAME:
            return "error"
        if s in g.tokens:
            return "T%d" % g.tokens[s]
        return "n_" + "".join(c if c.isalnum() else "_" for c in s)

    lines = ["%token " + " ".join("T%d" % n for n in sorted(g.tokens.values()))]
    levels = {}
    for t, (level, assoc) in g.precedence.items():
        levels.setdefault(level, (assoc, []))[1].append(t)
    for level in sorted(levels):
        assoc, toks = levels[level]
        lines.append("%%%s %s" % (assoc, " ".join(name(t) for t in sorted(toks))))
    lines.append("%%start %s" % name(g.productions[0].rhs[0]))
    lines.append("%%")
    for p in g.productions[1:]:
        rhs = " ".join(name(s) for s in p.rhs) if p.rhs else "%empty"
        if p.prec:
            rhs += " %%prec %s" % name(p.prec)
        lines.append("%s : %s ;" % (name(p.lhs), rhs))
    return "\n".join(lines) + "\n"


def productions_text(g, grammar_path):
    def quoted(text):
        return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'

    def shown(s):
        return g.display.get(s, s) if s in g.tokens else s

    lines = ["// Generated by the grammar compiler from %s; do not edit." % grammar_path.split("/")[-1],
             "// KX_PRODUCTION(number, name, left side, right side)"]
    seen = set()
    for number, p in enumerate(g.productions[1:], start=1):
        if not p.name:
            raise GrammarError("line %d: production %d (%s) has no @Name" % (p.line, number, p.lhs))
        if p.name in seen:
            raise GrammarError("line %d: the name %s is given twice" % (p.line, p.name))
        seen.add(p.name)
        rhs = " ".join(shown(s) for s in p.rhs) if p.rhs else "%empty"
        lines.append("KX_PRODUCTION(%d, %s, %s, %s)" % (number, p.name, quoted(p.lhs), quoted(rhs)))
    return "\n".join(lines) + "\n"


def report_text(a):
    lines = ["states %d" % len(a.states)]
    for si, kernel in enumerate(a.states):
        lines.append("state %d kernel %s" % (si, " ".join("%d.%d" % k for k in kernel)))
    for si, (sr, rr) in enumerate(a.conflicts):
        if sr or rr:
            lines.append("conflicts %d %d %d" % (si, sr, rr))
    return "\n".join(lines) + "\n"


def main(argv):
    ap = argparse.ArgumentParser(description="Builds lexer and parser tables from a grammar file.")
    ap.add_argument("grammar")
    ap.add_argument("--lex", help="write the lexer table (XLSS) here")
    ap.add_argument("--yacc", help="write the parser table (CYSS) here")
    ap.add_argument("--bison", help="write the productions as a bison grammar here")
    ap.add_argument("--report", help="write the states, kernels and conflicts here")
    ap.add_argument("--productions", help="write the named productions as KX_PRODUCTION rows here")
    args = ap.parse_args(argv)
    try:
        g = read_grammar(args.grammar)
        if args.lex:
            data = build_lexer(g)
            write_if_changed(args.lex, data)
        if (args.yacc or args.report or args.bison or args.productions) and not g.productions:
            raise GrammarError("the grammar has no productions")
        if args.yacc or args.report:
            a = analyse(g)
            resolve_actions(g, a)
            sr = sum(c[0] for c in a.conflicts)
            rr = sum(c[1] for c in a.conflicts)
            if args.report:
                write_if_changed(args.report, report_text(a).encode())
            if args.yacc:
                if sr != g.expect_sr or rr != g.expect_rr:
                    details = ", ".join("state %d: %d shift/reduce, %d reduce/reduce" % (si, c[0], c[1])
                                        for si, c in enumerate(a.conflicts) if c[0] or c[1])
                    raise GrammarError("%d shift/reduce and %d reduce/reduce conflicts, expected %d and %d (%s)"
                                       % (sr, rr, g.expect_sr, g.expect_rr, details))
                write_if_changed(args.yacc, build_parser(g, a))
        if args.bison:
            write_if_changed(args.bison, bison_text(g).encode())
        if args.productions:
            write_if_changed(args.productions, productions_text(g, args.grammar).encode())
    except (GrammarError, OSError) as e:
        sys.stderr.write("%s: %s\n" % (args.grammar, e))
        return 1
    return 0


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
