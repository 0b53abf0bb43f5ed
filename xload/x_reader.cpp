// XReadFile: the blocks of an ".x" text file into an XModel. The text is
// read by tokens (words, numbers, strings, braces and separators), so that
// blocks, matrices and lists read the same on any line layout, a whole file
// on one line included.
#include <algorithm>
#include <cstring>

#include "platform/replace_file.h"
#include "xload/x_reader.h"
#include "xload/x_text.h"

namespace pmd {

namespace {

// Tables filled mesh by mesh grow at least twofold, so that many small
// meshes cost linear time. False when out of memory.
template <class T>
bool Reserve(Table<T> *table, std::size_t used, std::size_t extra) {
    const std::size_t need = used + extra;
    if (need <= table->size()) return true;
    return table->Resize(std::max(table->size() * 2, need));
}

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// ReadCount: the block closed before its count.
constexpr int32_t kClosed = 1;

enum class Tok { End, Word, Number, String, Open, Close, Semicolon, Comma, Other };

// A token's text stays where it lies until the next token is taken.
struct Token {
    Tok kind = Tok::End;
    const char *text = nullptr;
    std::size_t length = 0;
};

// The longest number taken whole; longer runs of number characters are cut.
constexpr std::size_t kNumberRoom = 64;

class Reader {
public:
    Reader(std::FILE *file, XModel *model) : file_(file), model_(model) { LearnSize(); }

    int32_t ReadFile();

private:
    // ---- characters: a block of the file, refilled as it is used up ----
    // At least want bytes ahead where the file has them; false at its end.
    // The block ends with a NUL behind its bytes, so that numbers are
    // converted where they lie.
    bool Ahead(std::size_t want) {
        if (end_ - pos_ >= want) return true;
        if (!atEnd_) {
            std::memmove(block_, block_ + pos_, end_ - pos_);
            blockStart_ += pos_;
            end_ -= pos_;
            pos_ = 0;
            while (end_ < kBlockSize && end_ - pos_ < want && !atEnd_) {
                const std::size_t got = std::fread(block_ + end_, 1, kBlockSize - end_, file_);
                if (got == 0) atEnd_ = true;
                end_ += got;
            }
            block_[end_] = '\0';
        }
        return end_ > pos_;
    }
    int At(std::size_t k = 0) {
        if (pos_ + k < end_) return static_cast<unsigned char>(block_[pos_ + k]);
        return Ahead(k + 1) && end_ - pos_ > k ? static_cast<unsigned char>(block_[pos_ + k]) : -1;
    }
    void Pass(std::size_t n) { pos_ += n; }
    uint64_t Consumed() const { return blockStart_ + pos_; }

    // ---- tokens ----
    static bool Blank(int c) { return c >= 0 && c <= ' '; }
    static bool Special(int c) {
        return c == '{' || c == '}' || c == ';' || c == ',' || c == '"' || c == '<' || c == '#' || Blank(c);
    }
    static bool StartsNumber(int c, int next) {
        return (c >= '0' && c <= '9') || ((c == '-' || c == '+' || c == '.') && ((next >= '0' && next <= '9') || next == '.'));
    }
    void SkipBlanks();
    // The next token, taken; Peek leaves it for the next Take.
    Token Take();
    Tok Peek() {
        if (!peeked_) {
            next_ = Scan();
            peeked_ = true;
        }
        return next_.kind;
    }
    Token Scan();
    // Separators before a value are passed over.
    void SkipSeparators() {
        while (Peek() == Tok::Semicolon || Peek() == Tok::Comma) Take();
    }
    // The next value: a number converts; a word, string or other token
    // stands for a value that does not convert (taken, *converted false);
    // false at a brace or the end, which are left.
    bool Value(bool *converted, float *f, uint32_t *u, int32_t *i);
    // The usual number where it lies: separators and blanks before it, a
    // plain decimal ending at a separator. False leaves the general way.
    template <class Convert>
    [[gnu::always_inline]] bool InPlace(Convert convert) {
        if (peeked_) return false;
        std::size_t p = pos_;
        while (p < end_ && (static_cast<unsigned char>(block_[p]) <= ' ' || block_[p] == ';' || block_[p] == ','))
            ++p;
        if (end_ - p <= kNumberRoom) return false;  // near the block's end: the general way
        const char *q = block_ + p;
        if (!convert(q) || !Special(static_cast<unsigned char>(*q))) return false;
        pos_ = static_cast<std::size_t>(q - block_);
        return true;
    }
    bool Float(float *out) {
        float fast;
        if (InPlace([&](const char *&q) { return XScanPlainFloat(q, &fast); })) {
            *out = fast;
            return true;
        }
        bool converted = false;
        float f = *out;
        if (!Value(&converted, &f, nullptr, nullptr)) return false;
        if (converted) *out = f;
        return true;
    }
    bool Unsigned(uint32_t *out, bool *converted) {
        uint32_t u;
        if (InPlace([&](const char *&q) { return (*q >= '0' && *q <= '9') && XScanUnsigned(q, &u); })) {
            *out = u;
            *converted = true;
            return true;
        }
        return Value(converted, nullptr, out, nullptr);
    }
    // The next token is c (a brace or separator): taken. False leaves it.
    bool TakeChar(char c) {
        if (!peeked_ && pos_ < end_ && block_[pos_] == c) {  // right behind what was read
            ++pos_;
            return true;
        }
        if (peeked_) {
            const Tok want = c == ';' ? Tok::Semicolon : c == ',' ? Tok::Comma : c == '{' ? Tok::Open : Tok::Close;
            if (next_.kind != want) return false;
            Take();
            return true;
        }
        SkipBlanks();
        if (At() != static_cast<unsigned char>(c)) return false;
        Pass(1);
        return true;
    }
    bool NextIsNumber() {
        if (!peeked_ && pos_ < end_ && block_[pos_] >= '0' && block_[pos_] <= '9') return true;
        if (peeked_) return next_.kind == Tok::Number;
        SkipBlanks();
        return StartsNumber(At(), At(1));
    }
    // A count: what does not convert reads as 0.
    bool Integer(int32_t *out) {
        bool converted = false;
        int32_t v = 0;
        if (!Value(&converted, nullptr, nullptr, &v)) return false;
        *out = converted ? v : 0;
        return true;
    }
    // Takes a brace that closes or opens, keeping the depth; false for others.
    bool TakeBrace() {
        const Tok kind = Peek();
        if (kind != Tok::Open && kind != Tok::Close) return false;
        Take();
        depth_ += kind == Tok::Open ? 1 : -1;
        return true;
    }

    void LearnSize();
    // A count of entries the rest of the file could hold, each at least a
    // character and a separator.
    bool CountFits(int32_t count) const;
    int32_t ReadHeader();
    // Tokens up to the close of the block whose contents lie at level.
    int32_t SkipTo(int64_t level);
    void CloseFrames();
    int32_t Block(const Token &keyword, const Token &name, int64_t before);
    int32_t OpenFrame(int64_t before);
    int32_t ReadFrameMatrix(int64_t before);
    int32_t ReadNamedMaterial(const Token &name, int64_t before);
    int32_t ReadMaterialBody(XMaterial *material, int64_t level);
    int32_t ReadMesh(int64_t before);
    int32_t ReadMeshBody(XMesh *mesh, int64_t level);
    int32_t ReadCount(int32_t *count, int32_t endStatus, int64_t level);
    int32_t ReadVertices(XMesh *mesh, int32_t count);
    int32_t ReadFaces(XMesh *mesh, int32_t count);
    int32_t ReadVertexBlock(XLineKind kind, XMesh *mesh, int64_t before);
    int32_t ReadMaterialList(XMesh *mesh, int64_t before);
    // A block header at the reader's place: a word, perhaps a name, and an
    // opening brace (taken, with the depth). False leaves the tokens.
    bool Header(Token *keyword, Token *name);
    int32_t Finish();
    int32_t ResolveReferences();
    void PlaceMeshes();

    static constexpr std::size_t kBlockSize = 1 << 15;
    std::FILE *file_;
    XModel *model_;
    char block_[kBlockSize + 1] = {};
    std::size_t pos_ = 0, end_ = 0;
    bool atEnd_ = false;
    uint64_t blockStart_ = 0;  // the file's bytes before the block
    uint64_t tokenAt_ = 0;     // where the peeked token starts
    uint64_t fileSize_ = 0;
    bool sizeKnown_ = false;
    Token next_;
    bool peeked_ = false;
    char number_[kNumberRoom + 1] = {};
    Table<char> long_;       // a word or string longer than the block
    Token keyword_, name_;  // copies of a header's words (below)
    char keywordText_[kXWordSize] = {}, nameText_[256] = {};
    int64_t depth_ = 0;
    int32_t frame_ = -1;         // the innermost open frame
    Table<int64_t> frameLevel_;  // the level of each frame's contents
};

void Reader::LearnSize() {
    sizeKnown_ = platform::RemainingBytes(file_, &fileSize_);
}

bool Reader::CountFits(int32_t count) const {
    if (count < 0 || !sizeKnown_) return false;
    const uint64_t at = peeked_ ? tokenAt_ : Consumed();  // from the next token on
    const uint64_t remaining = fileSize_ > at ? fileSize_ - at : 0;
    return static_cast<uint64_t>(count) <= remaining / 2;
}

void Reader::SkipBlanks() {
    for (;;) {
        while (pos_ < end_ && Blank(static_cast<unsigned char>(block_[pos_]))) ++pos_;
        if (pos_ == end_ && Ahead(1)) continue;
        const int c = At();
        // Comments run to the end of their line.
        if (c == '#' || (c == '/' && At(1) == '/')) {
            while (At() >= 0 && At() != '\n') Pass(1);
            continue;
        }
        return;
    }
}

Token Reader::Take() {
    Peek();
    peeked_ = false;
    return next_;
}

Token Reader::Scan() {
    SkipBlanks();
    tokenAt_ = Consumed();
    Token t;
    const int c = At();
    if (c < 0) return t;
    t.text = block_ + pos_;
    t.length = 1;
    switch (c) {
        case '{': t.kind = Tok::Open; Pass(1); return t;
        case '}': t.kind = Tok::Close; Pass(1); return t;
        case ';': t.kind = Tok::Semicolon; Pass(1); return t;
        case ',': t.kind = Tok::Comma; Pass(1); return t;
        case '<':  // a template's identifier
            while (At() >= 0 && At() != '>') Pass(1);
            if (At() == '>') Pass(1);
            t.kind = Tok::Other;
            return t;
        default: break;
    }
    if (StartsNumber(c, At(1))) {
        t.kind = Tok::Number;
        // Where it lies, when the block holds all of it (the byte after it
        // stops the conversion).
        Ahead(kNumberRoom + 1);
        std::size_t n = 0;
        while (pos_ + n < end_ && n <= kNumberRoom && !Special(static_cast<unsigned char>(block_[pos_ + n]))) ++n;
        if (n <= kNumberRoom) {
            t.text = block_ + pos_;
            t.length = n;
            Pass(n);
            return t;
        }
        n = 0;
        for (int d; (d = At()) >= 0 && !Special(d);) {
            if (n < kNumberRoom) number_[n++] = static_cast<char>(d);
            Pass(1);
        }
        number_[n] = '\0';
        t.text = number_;
        t.length = n;
        return t;
    }
    // A word or a string: kept whole, in the block when it fits there.
    const bool quoted = c == '"';
    if (quoted) Pass(1);
    std::size_t n = 0;
    for (;;) {
        const int d = At(n);
        if (d < 0 || (quoted ? d == '"' : Special(d))) break;
        ++n;
        if (n == kBlockSize - 1) break;  // the longest the block holds
    }
    t.kind = quoted ? Tok::String : Tok::Word;
    t.text = block_ + pos_;
    t.length = n;
    Pass(n);
    if (quoted && At() == '"') Pass(1);
    if (n == 0 && !quoted) {  // a byte no token starts with
        Pass(1);
        t.kind = Tok::Other;
    }
    return t;
}

bool Reader::Value(bool *converted, float *f, uint32_t *u, int32_t *i) {
    SkipSeparators();
    const Tok kind = Peek();
    if (kind == Tok::End || kind == Tok::Open || kind == Tok::Close) return false;
    const Token t = Take();
    *converted = false;
    if (kind != Tok::Number) return true;
    const char *p = t.text;
    if (f) *converted = XScanFloat(p, f);
    if (u) *converted = XScanUnsigned(p, u);
    if (i) {
        *i = XLeadingInt(p);
        *converted = true;
    }
    return true;
}

// "xof ", the version, the format and the float size: "xof 0303txt 0032".
int32_t Reader::ReadHeader() {
    char header[kXHeaderReadSize + 1] = {};
    int32_t length = 0;
    while (length < kXHeaderReadSize - 1) {
        const int c = At();
        if (c < 0 || c == '\n') break;
        header[length++] = static_cast<char>(c);
        Pass(1);
    }
    // The rest of the header's line is no part of the blocks.
    while (At() >= 0 && At() != '\n') Pass(1);
    if (length < 11 || std::strncmp(header, "xof ", 4) != 0) return kXNotTextX;
    const char *format = header + 8;
    if (std::strncmp(format, "bin", 3) == 0) return kXBinary;
    if (length >= 12 && (std::strncmp(format, "tzip", 4) == 0 || std::strncmp(format, "bzip", 4) == 0))
        return kXCompressed;
    if (std::strncmp(format, "txt", 3) != 0) return kXNotTextX;
    if (std::strncmp(header + 4, "0302", 4) == 0)
        model_->version = 302;
    else if (std::strncmp(header + 4, "0303", 4) == 0)
        model_->version = 303;
    else
        return kXNotTextX;
    if (length >= 16 && header[11] == ' ') {
        if (std::strncmp(header + 12, "0032", 4) == 0) model_->floatBits = 32;
        if (std::strncmp(header + 12, "0064", 4) == 0) model_->floatBits = 64;
    }
    return kXOk;
}

bool Reader::Header(Token *keyword, Token *name) {
    *keyword = Token{};
    *name = Token{};
    if (Peek() != Tok::Word) return false;
    // The words are copied: the block moves on while the brace is looked for.
    const Token word = Take();
    const std::size_t k = std::min(word.length, sizeof keywordText_ - 1);
    std::memcpy(keywordText_, word.text, k);
    keywordText_[k] = '\0';
    *keyword = Token{Tok::Word, keywordText_, k};
    *name = Token{Tok::End, nameText_, 0};
    nameText_[0] = '\0';
    if (Peek() == Tok::Word) {
        const Token second = Take();
        const std::size_t n = std::min(second.length, sizeof nameText_ - 1);
        std::memcpy(nameText_, second.text, n);
        nameText_[n] = '\0';
        *name = Token{Tok::Word, nameText_, n};
    }
    if (Peek() != Tok::Open) return false;
    TakeBrace();
    return true;
}

bool IsWord(const Token &t, const char *word) {
    return t.kind == Tok::Word && t.length == std::strlen(word) && std::memcmp(t.text, word, t.length) == 0;
}

// Writers spell this one keyword in any case.
bool IsTextureKeyword(const Token &t) {
    static const char kWord[] = "texturefilename";
    if (t.kind != Tok::Word || t.length != sizeof kWord - 1) return false;
    for (std::size_t i = 0; i < t.length; ++i)
        if ((t.text[i] | 0x20) != kWord[i]) return false;
    return true;
}

int32_t Reader::ReadFile() {
    int32_t status = ReadHeader();
    if (status != kXOk) return status;
    for (;;) {
        const int64_t before = depth_;
        Token keyword{}, name{};
        if (Header(&keyword, &name)) {
            CloseFrames();
            status = Block(keyword, name, before);
            if (status != kXOk) return status;
            continue;
        }
        // A named mesh or material whose block never opens.
        if (name.kind == Tok::Word && (IsWord(keyword, "Mesh") || IsWord(keyword, "Material")))
            return kXMalformed;
        const Tok kind = Peek();
        if (kind == Tok::End) break;
        if (!TakeBrace()) Take();  // any other token: a block's contents are looked into
        CloseFrames();
    }
    return Finish();
}

int32_t Reader::Block(const Token &keyword, const Token &name, int64_t before) {
    if (IsWord(keyword, "Mesh")) return ReadMesh(before);
    if (IsWord(keyword, "Material")) return name.kind == Tok::Word ? ReadNamedMaterial(name, before) : kXOk;
    if (IsWord(keyword, "template") || IsWord(keyword, "Header")) return SkipTo(before + 1);
    if (IsWord(keyword, "Frame")) return OpenFrame(before);
    if (IsWord(keyword, "FrameTransformMatrix")) return ReadFrameMatrix(before);
    return kXOk;  // any other block is looked into: a mesh may lie inside it
}

int32_t Reader::SkipTo(int64_t level) {
    while (depth_ >= level) {
        if (Peek() == Tok::End) return kXEndInBlock;
        if (!TakeBrace()) Take();
    }
    return kXOk;
}

void Reader::CloseFrames() {
    while (frame_ >= 0 && depth_ < frameLevel_[static_cast<std::size_t>(frame_)])
        frame_ = model_->frames[static_cast<std::size_t>(frame_)].parent;
}

int32_t Reader::OpenFrame(int64_t before) {
    XModel &m = *model_;
    const std::size_t index = static_cast<std::size_t>(m.frameCount);
    if (!Reserve(&m.frames, index, 1) || !Reserve(&frameLevel_, index, 1)) return kXNoMemory;
    XFrame &frame = m.frames[index];
    frame.parent = frame_;
    std::memcpy(frame.matrix, kIdentity, sizeof kIdentity);
    frameLevel_[index] = before + 1;
    frame_ = m.frameCount++;
    return kXOk;
}

// Sixteen numbers, however the writer laid them out.
int32_t Reader::ReadFrameMatrix(int64_t before) {
    const int64_t level = before + 1;
    // Only the matrix of the frame it lies in directly places anything.
    if (frame_ < 0 || frameLevel_[static_cast<std::size_t>(frame_)] != before) return SkipTo(level);
    float matrix[16] = {};
    for (int found = 0; found < 16; ++found) {
        if (!Float(&matrix[found])) return Peek() == Tok::End ? kXEndInBlock : kXMalformed;
    }
    std::memcpy(model_->frames[static_cast<std::size_t>(frame_)].matrix, matrix, sizeof matrix);
    return SkipTo(level);
}

int32_t Reader::ReadNamedMaterial(const Token &name, int64_t before) {
    const int64_t level = before + 1;
    if (before != 0) return kXOk;  // only top-level materials are referenced by name
    XModel &m = *model_;
    if (m.namedCount == m.namedCapacity) {
        const std::size_t grown = static_cast<std::size_t>(m.namedCapacity) + kXNamedGrowth;
        if (!m.named.Resize(grown)) return kXNoMemory;
        m.namedCapacity = static_cast<int32_t>(grown);
    }
    auto *material = static_cast<XMaterial *>(AllocZeroed(1, sizeof(XMaterial)));
    if (!material) return kXNoMemory;
    m.named[static_cast<std::size_t>(m.namedCount)] = material;
    material->name = CopyText(name.text, name.length);
    if (!material->name) return kXNoMemory;
    const int32_t status = ReadMaterialBody(material, level);
    ++m.namedCount;
    return status;
}

// Face colour, power, specular and emissive colours, then the texture's
// file name from a TextureFilename block (the last one given); other
// blocks are passed over.
int32_t Reader::ReadMaterialBody(XMaterial *material, int64_t level) {
    float *fields[11] = {&material->faceColor[0], &material->faceColor[1], &material->faceColor[2],
                         &material->faceColor[3], &material->power,       &material->specular[0],
                         &material->specular[1],  &material->specular[2], &material->emissive[0],
                         &material->emissive[1],  &material->emissive[2]};
    for (float *field : fields)
        if (!Float(field)) break;
    for (;;) {
        const int64_t before = depth_;
        Token keyword, name;
        if (Header(&keyword, &name)) {
            if (!IsTextureKeyword(keyword)) {
                const int32_t status = SkipTo(before + 1);
                if (status != kXOk) return status;
                continue;
            }
            while (depth_ > before) {
                const Tok kind = Peek();
                if (kind == Tok::End) return kXEndInBlock;
                if (TakeBrace()) continue;
                const Token t = Take();
                if (kind != Tok::String || t.length == 0 || depth_ != before + 1) continue;
                char *text = CopyText(t.text, t.length);
                if (!text) return kXNoMemory;
                Release(material->textureFile);
                material->textureFile = text;
            }
            continue;
        }
        const Tok kind = Peek();
        if (kind == Tok::End) return kXEndInBlock;
        if (!TakeBrace()) Take();
        if (depth_ < level) return kXOk;
    }
}

int32_t Reader::ReadCount(int32_t *count, int32_t endStatus, int64_t level) {
    for (;;) {
        SkipSeparators();
        const Tok kind = Peek();
        if (kind == Tok::End) return endStatus;
        if (kind == Tok::Open || kind == Tok::Close) {
            TakeBrace();
            if (depth_ < level) return kClosed;
            continue;
        }
        int32_t value = 0;
        Integer(&value);
        if (value != 0) {
            *count = value;
            return kXOk;
        }
    }
}

int32_t Reader::ReadMesh(int64_t before) {
    XModel &m = *model_;
    const int64_t level = before + 1;
    XMesh mesh{};
    mesh.firstVertex = m.vertexCount;
    mesh.firstFace = m.faceCount;
    mesh.firstMaterial = m.materialCount;
    mesh.frame = frame_;
    int32_t status = ReadMeshBody(&mesh, level);
    if (status != kXOk) return status;
    if (!Reserve(&m.meshes, static_cast<std::size_t>(m.meshCount), 1)) return kXNoMemory;
    m.meshes[static_cast<std::size_t>(m.meshCount++)] = mesh;
    m.flags |= mesh.flags;
    return kXOk;
}

int32_t Reader::ReadMeshBody(XMesh *mesh, int64_t level) {
    int32_t count = 0;
    int32_t status = ReadCount(&count, kXNoVertexCount, level);
    if (status == kClosed) return kXOk;
    if (status != kXOk) return status;
    status = ReadVertices(mesh, count);
    if (status != kXOk) return status;
    status = ReadCount(&count, kXNoFaceCount, level);
    if (status == kClosed) return kXOk;
    if (status != kXOk) return status;
    status = ReadFaces(mesh, count);
    if (status != kXOk) return status;

    for (;;) {
        const int64_t at = depth_;
        Token keyword, name;
        if (Header(&keyword, &name)) {
            // Sub-blocks this reader does not import are passed over whole.
            XLineKind kind = XLineKind::None;
            if (at != level) kind = XLineKind::None;
            else if (IsWord(keyword, "MeshNormals")) kind = XLineKind::MeshNormals;
            else if (IsWord(keyword, "MeshTextureCoords")) kind = XLineKind::TextureCoords;
            else if (IsWord(keyword, "MeshVertexColors")) kind = XLineKind::VertexColors;
            else if (IsWord(keyword, "MeshMaterialList")) kind = XLineKind::MaterialList;
            switch (kind) {
                case XLineKind::MeshNormals:
                case XLineKind::TextureCoords:
                case XLineKind::VertexColors: status = ReadVertexBlock(kind, mesh, at); break;
                case XLineKind::MaterialList: status = ReadMaterialList(mesh, at); break;
                default: status = SkipTo(at + 1); break;
            }
            if (status == kXEndInBlock && kind == XLineKind::None) return kXOk;  // the file ends in it
            if (status != kXOk) return status;
            continue;
        }
        const Tok kind = Peek();
        if (kind == Tok::End) return kXOk;  // the mesh ends with the file
        if (!TakeBrace()) Take();
        if (depth_ < level) return kXOk;
    }
}

int32_t Reader::ReadVertices(XMesh *mesh, int32_t count) {
    XModel &m = *model_;
    SkipSeparators();
    if (!CountFits(count) || count > INT32_MAX - m.vertexCount) return kXMalformed;
    const std::size_t first = static_cast<std::size_t>(m.vertexCount);
    if (!Reserve(&m.vertices, first, static_cast<std::size_t>(count))) return kXNoMemory;
    XVertex *vertex = m.vertices.data() + first;
    for (int32_t i = 0; i < count; ++i, ++vertex) {
        float *xyz[3] = {&vertex->x, &vertex->y, &vertex->z};
        for (float *v : xyz) {
            while (!Float(v)) {
                // The file ends before the face count; a closing brace ends
                // the mesh before its vertices; a block among them is passed over.
                if (Peek() != Tok::Open) return Peek() == Tok::End ? kXNoFaceCount : kXMalformed;
                TakeBrace();
                const int32_t status = SkipTo(depth_);
                if (status != kXOk) return status;
            }
        }
    }
    mesh->vertexCount = count;
    m.vertexCount += count;
    return kXOk;
}

int32_t Reader::ReadFaces(XMesh *mesh, int32_t count) {
    XModel &m = *model_;
    SkipSeparators();
    if (!CountFits(count) || count > INT32_MAX - m.faceCount) return kXMalformed;
    const std::size_t first = static_cast<std::size_t>(m.faceCount);
    if (!Reserve(&m.faces, first, static_cast<std::size_t>(count))) return kXNoMemory;
    // Room for triangles at once; larger faces make it grow.
    const std::size_t triangles =
        static_cast<std::size_t>(count) <= SIZE_MAX / 3 ? 3 * static_cast<std::size_t>(count) : 0;
    if (!Reserve(&m.corners, m.cornerCount, triangles)) return kXNoMemory;
    const uint32_t base = static_cast<uint32_t>(mesh->firstVertex);
    const uint32_t vertices = static_cast<uint32_t>(mesh->vertexCount);
    XFace *face = m.faces.data() + first;
    for (int32_t i = 0; i < count; ++i, ++face) {
        face->materialIndex = kXNoMaterial;
        face->firstCorner = m.cornerCount;
        face->cornerCount = 0;
        face->cornersRead = 0;
        // "n;i,i,i;": the count, then its indices up to the semicolon.
        uint32_t declared = 0;
        bool converted = false;
        if (!Unsigned(&declared, &converted))
            return Peek() == Tok::End ? kXEndInBlock : kXMalformed;  // closed before its faces
        face->cornerCount = converted ? declared : 0;
        if (!TakeChar(';')) continue;
        // Every index takes at least a digit and a separator.
        const uint64_t remaining = fileSize_ > Consumed() ? fileSize_ - Consumed() : 0;
        const std::size_t room = static_cast<std::size_t>(std::min<uint64_t>(face->cornerCount, remaining / 2 + 1));
        if (room > UINT32_MAX - m.cornerCount ||
            (m.cornerCount + room > m.corners.size() && !Reserve(&m.corners, m.cornerCount, room)))
            return kXNoMemory;
        uint32_t *corner = m.corners.data() + m.cornerCount;
        uint32_t n = 0;
        for (bool more = true; more;) {
            if (!NextIsNumber()) break;
            uint32_t index = 0;
            Unsigned(&index, &converted);
            if (n < room) corner[n++] = converted && index < vertices ? base + index : kXNoVertex;
            more = TakeChar(',');
        }
        TakeChar(';');
        face->cornersRead = n;
        m.cornerCount += n;
    }
    mesh->faceCount = count;
    m.faceCount += count;
    return kXOk;
}

int32_t Reader::ReadVertexBlock(XLineKind kind, XMesh *mesh, int64_t before) {
    XModel &m = *model_;
    const int64_t level = before + 1;
    // Normals are not imported: a count of their own only means they are passed over.
    const bool normals = kind == XLineKind::MeshNormals;
    int32_t count = 0;
    if (!Integer(&count)) {
        if (Peek() == Tok::End) return kXEndInBlock;
        return normals ? SkipTo(level) : kXMalformed;
    }
    if (count != mesh->vertexCount) return normals ? SkipTo(level) : kXMalformed;
    XVertex *vertices = m.vertices.data() + mesh->firstVertex;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        XVertex &vertex = vertices[i];
        bool read = true;
        if (kind == XLineKind::VertexColors) {
            // The entry names its vertex; one naming none is passed over.
            uint32_t target = 0;
            bool converted = false;
            read = Unsigned(&target, &converted);
            float rgba[4] = {};
            XVertex *colored = converted && target < static_cast<uint32_t>(mesh->vertexCount) ? &vertices[target] : nullptr;
            if (colored) {
                rgba[0] = colored->r, rgba[1] = colored->g, rgba[2] = colored->b, rgba[3] = colored->a;
            }
            for (float &channel : rgba) read = read && Float(&channel);
            if (colored) colored->r = rgba[0], colored->g = rgba[1], colored->b = rgba[2], colored->a = rgba[3];
        } else if (normals) {
            read = Float(&vertex.nx) && Float(&vertex.ny) && Float(&vertex.nz);
        } else {
            read = Float(&vertex.u) && Float(&vertex.v);
        }
        if (read) continue;
        if (Peek() == Tok::End) return kXEndInBlock;
        // Closed before its count: normals are passed over all the same.
        if (Peek() == Tok::Close && normals) return SkipTo(level);
        return kXMalformed;
    }
    const int32_t status = SkipTo(level);
    if (status != kXOk) return status;
    mesh->flags |= normals                             ? kXNormalsRead
                   : kind == XLineKind::TextureCoords ? kXTexCoordsRead
                                                      : kXVertexColorsRead;
    return kXOk;
}

int32_t Reader::ReadMaterialList(XMesh *mesh, int64_t before) {
    XModel &m = *model_;
    const int64_t level = before + 1;
    int32_t count = 0, indices = 0;
    if (!Integer(&count)) return Peek() == Tok::End ? kXEndInBlock : kXMalformed;
    SkipSeparators();
    if (count == 0 || !CountFits(count)) return kXMalformed;
    if (!Integer(&indices)) return Peek() == Tok::End ? kXEndInBlock : kXMalformed;
    // Writers give a single index for a material that every face shares.
    if (indices != mesh->faceCount && (indices != 1 || mesh->faceCount < 1)) return kXMalformed;
    XFace *faces = m.faces.data() + mesh->firstFace;
    for (int32_t i = 0; i < indices; ++i) {
        int32_t index = 0;
        if (!Integer(&index)) return Peek() == Tok::End ? kXEndInBlock : kXMalformed;
        // An index outside the list takes its first material.
        faces[i].materialIndex = index > 0 && index < count ? static_cast<uint32_t>(index) : 0;
    }
    for (int32_t i = indices; i < mesh->faceCount; ++i) faces[i].materialIndex = faces[0].materialIndex;

    // A second list of the same mesh replaces the first; its entries are the last.
    for (int32_t i = mesh->firstMaterial; i < m.materialCount; ++i)
        XReleaseMaterialTexts(&m.materials[static_cast<std::size_t>(i)]);
    m.materialCount = mesh->firstMaterial;
    mesh->materialCount = 0;
    if (count > INT32_MAX - m.materialCount) return kXMalformed;
    const std::size_t base = static_cast<std::size_t>(m.materialCount);
    if (!Reserve(&m.materials, base, static_cast<std::size_t>(count))) return kXNoMemory;
    std::memset(static_cast<void *>(m.materials.data() + base), 0, sizeof(XMaterial) * count);
    m.materialCount += count;
    mesh->materialCount = count;
    for (int32_t i = 0; i < mesh->faceCount; ++i) faces[i].materialIndex += static_cast<uint32_t>(base);

    int32_t slot = 0;
    for (;;) {
        const int64_t at = depth_;
        Token keyword, name;
        if (Header(&keyword, &name)) {
            if (at != level) {
                const int32_t status = SkipTo(at + 1);
                if (status != kXOk) return status;
                continue;
            }
            // An inline material; those beyond the declared count are read past.
            // (The body's own headers take the keyword's place.)
            const bool material = IsWord(keyword, "Material");
            XMaterial surplus{};
            XMaterial *target = slot < count ? &m.materials[base + static_cast<std::size_t>(slot)] : &surplus;
            const int32_t status = material ? ReadMaterialBody(target, at + 1) : SkipTo(at + 1);
            XReleaseMaterialTexts(&surplus);
            if (material && slot < count) ++slot;
            if (status != kXOk) return status;
            continue;
        }
        const Tok kind = Peek();
        if (kind == Tok::End) return kXEndInBlock;
        if (kind == Tok::Open && at == level) {
            // A reference: "{name}" or "{ name }".
            TakeBrace();
            Token ref{};
            char text[256] = {};
            while (depth_ > level) {
                if (Peek() == Tok::End) return kXEndInBlock;
                if (TakeBrace()) continue;
                const Token t = Take();
                if (ref.length == 0 && (t.kind == Tok::Word || t.kind == Tok::String) && t.length > 0) {
                    ref.length = std::min(t.length, sizeof text - 1);
                    std::memcpy(text, t.text, ref.length);
                }
            }
            if (slot < count) {
                char *copy = CopyText(text, ref.length);
                if (!copy) return kXNoMemory;
                m.materials[base + static_cast<std::size_t>(slot)].name = copy;
                ++slot;
            }
            continue;
        }
        if (!TakeBrace()) Take();
        if (depth_ < level) return kXOk;
    }
}

int32_t Reader::Finish() {
    XModel &m = *model_;
    // Tables grown ahead shrink to what was read; that needs no memory.
    m.vertices.Resize(static_cast<std::size_t>(m.vertexCount));
    m.faces.Resize(static_cast<std::size_t>(m.faceCount));
    m.corners.Resize(m.cornerCount);
    m.materials.Resize(static_cast<std::size_t>(m.materialCount));
    m.meshes.Resize(static_cast<std::size_t>(m.meshCount));
    m.frames.Resize(static_cast<std::size_t>(m.frameCount));
    PlaceMeshes();
    return ResolveReferences();
}

// "{name}" entries to the top-level materials of that name (the first of
// them when several share it).
int32_t Reader::ResolveReferences() {
    XModel &m = *model_;
    if (m.namedCount == 0 || m.materials.empty()) return kXOk;
    Table<int32_t> order;
    if (!order.Allocate(static_cast<std::size_t>(m.namedCount))) return kXNoMemory;
    for (int32_t i = 0; i < m.namedCount; ++i) order[static_cast<std::size_t>(i)] = i;
    const auto nameOf = [&m](int32_t i) { return m.named[static_cast<std::size_t>(i)]->name; };
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const int c = std::strcmp(nameOf(a), nameOf(b));
        return c < 0 || (c == 0 && a < b);
    });
    for (std::size_t entry = 0; entry < m.materials.size(); ++entry) {
        XMaterial &material = m.materials[entry];
        if (!material.name) continue;  // inline, or never given
        const int32_t *found = std::lower_bound(order.begin(), order.end(), material.name,
                                                [&](int32_t i, const char *name) {
                                                    return std::strcmp(nameOf(i), name) < 0;
                                                });
        if (found == order.end() || std::strcmp(nameOf(*found), material.name) != 0) continue;
        material.reference = *found + 1;
        XMaterial &target = *m.named[static_cast<std::size_t>(*found)];
        if (target.firstUse == 0) target.firstUse = static_cast<int32_t>(entry) + 1;
    }
    return kXOk;
}

// Each mesh by the product of its frames' matrices, from its own frame up
// to the outermost.
void Reader::PlaceMeshes() {
    XModel &m = *model_;
    for (const XMesh &mesh : m.meshes) {
        if (mesh.frame < 0 || mesh.vertexCount == 0) continue;
        double w[16];
        for (int i = 0; i < 16; ++i) w[i] = m.frames[static_cast<std::size_t>(mesh.frame)].matrix[i];
        for (int32_t f = m.frames[static_cast<std::size_t>(mesh.frame)].parent; f >= 0;
             f = m.frames[static_cast<std::size_t>(f)].parent) {
            const float *p = m.frames[static_cast<std::size_t>(f)].matrix;
            double product[16];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    product[r * 4 + c] = w[r * 4] * p[c] + w[r * 4 + 1] * p[4 + c] +
                                         w[r * 4 + 2] * p[8 + c] + w[r * 4 + 3] * p[12 + c];
            std::memcpy(w, product, sizeof w);
        }
        bool identity = true;
        for (int i = 0; i < 16; ++i) identity = identity && w[i] == kIdentity[i];
        if (identity) continue;
        XVertex *v = m.vertices.data() + mesh.firstVertex;
        for (int32_t i = 0; i < mesh.vertexCount; ++i, ++v) {
            const double x = v->x, y = v->y, z = v->z;
            v->x = static_cast<float>(x * w[0] + y * w[4] + z * w[8] + w[12]);
            v->y = static_cast<float>(x * w[1] + y * w[5] + z * w[9] + w[13]);
            v->z = static_cast<float>(x * w[2] + y * w[6] + z * w[10] + w[14]);
        }
    }
}

}  // namespace

int32_t XReadFile(std::FILE *file, XModel *model) {
    Reader reader(file, model);
    return reader.ReadFile();
}

}  // namespace pmd
