/*
 * Opens, checks and parses text in stages, each refusing bad input before the next one sees it.
 * readXmlFile loads a file into memory and parseStateBlob cuts the text out of a binary blob; both
 * end in parseXml, which like parseJson runs check before handing the bytes to JUCE. check tests
 * size, then UTF-8, then syntax, so the later scans work on bounded, valid bytes. The scanners
 * share no state and must split the text into tokens as JUCE's parsers do, or the nesting they
 * count would differ from what the parser builds.
 */
#include "params/OutsideText.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutsideText
{
namespace
{
    // A signal can interrupt read before any data arrives (EINTR); that is not a failure, so the
    // call is repeated. Short counts are passed on as they are, and readFile loops over them.
    ssize_t readRetrying (int fd, void* buffer, size_t size)
    {
        for (;;)
        {
            const auto n = ::read (fd, buffer, size);

            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

    bool isAsciiSpace (char c) { return c == ' ' || (c >= 9 && c <= 13); }
    bool isDigit (char c) { return c >= '0' && c <= '9'; }
    bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // The ASCII characters of XML names as JUCE's parser takes them.
    bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit (c) || c == '_' || c == '-' || c == ':'
               || c == '.';
    }

    // Only the text is folded to lower case, so with ignoreCase the prefix must already be lower
    // case. A text that ends before the prefix does gives false.
    bool startsWith (const char* p, const char* end, const char* prefix, bool ignoreCase = false)
    {
        for (; *prefix != 0; ++p, ++prefix)
        {
            if (p == end)
                return false;

            const auto a = (juce::juce_wchar) (unsigned char) *p;
            const auto b = ignoreCase ? juce::CharacterFunctions::toLowerCase (a) : a;

            if (b != (juce::juce_wchar) *prefix)
                return false;
        }

        return true;
    }

    const char* find (const char* p, const char* end, const char* what)
    {
        const auto length = std::strlen (what);

        // Testing the remaining length first keeps memcmp inside the text; a text shorter than the
        // pattern gives null.
        for (; (size_t) (end - p) >= length; ++p)
            if (std::memcmp (p, what, length) == 0)
                return p;

        return nullptr;
    }

    // The end of the character reference at p ('&'), or null for any other form.
    // JUCE's parser reads an unknown entity up to the next ';', wherever that is,
    // so only the forms it reads exactly are let through.
    const char* endOfReference (const char* p, const char* end)
    {
        ++p;

        for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (startsWith (p, end, name, true))
                return p + std::strlen (name);

        if (p == end || *p != '#')
            return nullptr;

        ++p;
        const bool hex = p != end && (*p == 'x' || *p == 'X');
        const int maxDigits = hex ? 8 : 12;
        p += hex ? 1 : 0;
        int digits = 0;

        for (; p != end && (hex ? isHexDigit (*p) : isDigit (*p)); ++p)
            if (++digits > maxDigits)
                return nullptr;

        // At least one digit and the ';' are required: "&#x41;" passes with two hex digits, while
        // "&#;" and "&#65" without its ';' are refused.
        return (digits > 0 && p != end && *p == ';') ? p + 1 : nullptr;
    }

    // "line:column: error: message" for a byte offset, as JUCE's JSON parser words it.
    juce::String errorAt (const char* text, size_t offset, const juce::String& message)
    {
        // Both counts start at 1, so the first character after the first newline is reported as
        // 2:1.
        int line = 1, column = 1;

        for (size_t i = 0; i < offset; ++i)
        {
            if (text[i] == '\n')
            {
                ++line;
                column = 1;
            }
            else if ((text[i] & 0xc0) != 0x80) // one column per character, not per byte
            {
                ++column;
            }
        }

        return juce::String (line) + ":" + juce::String (column) + ": error: " + message;
    }

    // Follows JUCE's JSON reader token by token: strings in both quote kinds with
    // their escapes, numbers (a '-' takes the next character as a digit, so it must
    // be one), brackets. Counts nesting, entries per container and entries in all.
    juce::Result checkJson (const char* text, size_t size, const Kind& kind)
    {
        constexpr int maxLevels = 256;
        // Depth is 1 inside the outermost container, so the arrays have one slot more than
        // maxLevels. The cap at 256 keeps the index in range whatever maxNesting a kind asks for.
        const int limit = juce::jmin (kind.maxNesting, maxLevels);
        int entries[maxLevels + 1] = {};
        bool isObject[maxLevels + 1] = {};
        int depth = 0;
        int total = 0;
        const char* const end = text + size;

        const auto fail = [&] (const char* at, const juce::String& message)
        { return juce::Result::fail (errorAt (text, (size_t) (at - text), message)); };

        // Every value has a ':' (object), a ',' (array) or an opening bracket before it.
        const auto countEntry = [&] (const char* at, bool isKey) -> juce::Result
        {
            // A limit of 0 stops the test before the increment, so nothing is counted. The total
            // for [1,2,3] is 3: the bracket stands for the first value and each comma for one
            // more. {"a":1,"b":2} also gives 3, one for the bracket and two for the colons.
            if (kind.maxEntries > 0 && ++total > kind.maxEntries)
                return fail (at, "more than " + juce::String (kind.maxEntries) + " entries in all");

            if (isKey && kind.maxKeysPerObject > 0 && ++entries[depth] > kind.maxKeysPerObject)
                return fail (at, "more than " + juce::String (kind.maxKeysPerObject) + " keys in one object");

            return juce::Result::ok();
        };

        for (auto* p = text; p < end;)
        {
            const char c = *p;

            if (c == '"' || c == '\'')
            {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string. Brackets, commas and colons inside a string are passed over here and
                // not counted.
                for (++p; p < end && *p != c; ++p)
                    if (*p == '\\' && p + 1 < end)
                        ++p;

                p = juce::jmin (p + 1, end);
            }
            else if (c == '{' || c == '[')
            {
                if (depth >= limit)
                    return fail (p, "nested deeper than " + juce::String (kind.maxNesting) + " levels");

                if (auto r = countEntry (p, false); r.failed())
                    return r;

                ++depth;
                // Containers that follow one another at the same depth share this slot, so the key
                // count has to start again for each.
                entries[depth] = 0;
                isObject[depth] = c == '{';
                ++p;
            }
            else if (c == '}' || c == ']')
            {
                // A surplus closing bracket must not take the depth below 0, which would index
                // before the arrays. Whether the bracket kinds match is left to the parser.
                depth = juce::jmax (0, depth - 1);
                ++p;
            }
            else if (c == ',' || c == ':')
            {
                // Each ':' in an object is one key; each ',' in an array one more value.
                if (depth > 0 && (c == ':') == isObject[depth])
                    if (auto r = countEntry (p, c == ':'); r.failed())
                        return r;

                ++p;
            }
            else if (c == '-')
            {
                // The reader skips white space after '-' and takes the next
                // character as a digit, whatever it is.
                for (++p; p < end && isAsciiSpace (*p); ++p)
                {
                }

                // p stays on the digit, which the next round steps over as an ordinary character.
                if (p == end || ! isDigit (*p))
                    return fail (p, "a '-' not followed by a digit");
            }
            else
            {
                ++p;
            }
        }

        return juce::Result::ok();
    }

    juce::Result checkXml (const char* text, size_t size, const Kind& kind)
    {
        // This is a plain byte search, so "<!" is refused inside a quoted value too. It runs
        // before xmlNesting, whose comment and CDATA branches therefore matter only when that
        // function is called directly.
        if (find (text, text + size, "<!") != nullptr)
            return juce::Result::fail ("error: the text holds a DTD, an entity, a comment or a CDATA section (\"<!\")");

        if (! kind.allowProcessingInstructions && find (text, text + size, "<?") != nullptr)
            return juce::Result::fail ("error: the text holds a declaration (\"<?\")");

        const auto depth = xmlNesting (text, size);

        if (depth < 0)
            return juce::Result::fail ("error: the text is not well-formed XML");

        if (depth > kind.maxNesting)
            return juce::Result::fail ("error: elements are nested deeper than " + juce::String (kind.maxNesting)
                                       + " levels");

        return juce::Result::ok();
    }
} // namespace

//==============================================================================
FileStatus readFile (const juce::String& path, juce::int64 maxBytes, juce::MemoryBlock& data, bool followLinks)
{
    data.reset();
    // O_CLOEXEC keeps the descriptor out of programs the process starts. A link refused by
    // O_NOFOLLOW fails with a code other than ENOENT, so it is reported as unreadable, not
    // missing.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));

    if (fd < 0)
        return errno == ENOENT ? FileStatus::missing : FileStatus::unreadable;

    struct stat info;
    auto status = FileStatus::ok;

    // fstat asks about the descriptor that is already open, so the file tested is the file read,
    // even if the path is replaced in the meantime.
    if (::fstat (fd, &info) != 0)
        status = FileStatus::unreadable;
    else if (! S_ISREG (info.st_mode))
        status = FileStatus::notRegular;
    else if ((juce::int64) info.st_size > maxBytes)
        status = FileStatus::tooLarge;

    if (status == FileStatus::ok)
    {
        // The size is at most maxBytes here, which bounds the allocation. An empty file skips the
        // loop and ends as ok with no data.
        data.setSize ((size_t) info.st_size);
        size_t done = 0;

        while (done < data.getSize())
        {
            // read may deliver less than was asked for, so each round continues at done. An error
            // or an early end leaves done short, which the test below turns into unreadable.
            const auto n = readRetrying (fd, (char*) data.getData() + done, data.getSize() - done);

            if (n <= 0)
                break;

            done += (size_t) n;
        }

        // A file that changed size while it was read is not taken.
        char extra;

        // One more byte is asked for: 0 means the file still ends where fstat said, and anything
        // else means that it grew or that the read failed.
        if (done != data.getSize() || readRetrying (fd, &extra, 1) != 0)
        {
            status = FileStatus::unreadable;
            data.reset();
        }
    }

    ::close (fd);
    return status;
}

bool isValidUtf8 (const char* bytes, size_t size)
{
    if (size == 0)
        return true;

    // isValidString takes an int length, hence the upper limit, and stops at a zero byte, which
    // would leave the bytes after it unchecked, hence the search for one.
    return bytes != nullptr && size <= (size_t) std::numeric_limits<int>::max()
           && std::memchr (bytes, 0, size) == nullptr && juce::CharPointer_UTF8::isValidString (bytes, (int) size);
}

bool isValidUtf8 (const juce::String& text)
{
    // The storage is UTF-8 and zero-terminated; strlen does not decode it.
    const char* raw = text.toRawUTF8();
    return isValidUtf8 (raw, std::strlen (raw));
}

// Walks the text once, with p on the next unread byte. For <a><b/></a> the depth goes 1, 2, 1, 0
// and the result is 2. A text that ends inside an opening tag returns the deepest level reached so
// far, and the verdict on it is left to the parser.
int xmlNesting (const char* text, size_t size)
{
    const char* const end = text + size;
    int depth = 0, deepest = 0;

    for (auto* p = text; p < end;)
    {
        if (*p == '&')
        {
            p = endOfReference (p, end);

            if (p == nullptr)
                return -1;

            continue;
        }

        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<?"))
        {
            const auto* close = find (p + 2, end, "?>");
            // An instruction that is not closed takes the rest of the text with it, so nothing
            // after it is counted.
            p = close != nullptr ? close + 2 : end;
            continue;
        }

        if (startsWith (p, end, "<!--"))
        {
            const auto* close = find (p + 4, end, "-->");
            p = close != nullptr ? close + 3 : end;
            continue;
        }

        if (startsWith (p, end, "<![CDATA["))
        {
            const auto* close = find (p + 9, end, "]]>");
            p = close != nullptr ? close + 3 : end;
            continue;
        }

        if (startsWith (p, end, "<!"))
            return -1; // a DOCTYPE: its entities could expand to anything

        // The depth stops at 0 so that surplus closing tags cannot hide later nesting: </a><b>
        // still gives 1.
        if (startsWith (p, end, "</"))
        {
            // The parser ends a closing tag at the first '>', quotes or not.
            depth = juce::jmax (0, depth - 1);
            const auto* close = static_cast<const char*> (std::memchr (p, '>', (size_t) (end - p)));
            p = close != nullptr ? close + 1 : end;
            continue;
        }

        // An opening tag: name, then name="value" or name='value' pairs, then '>' or "/>".
        for (++p; p < end && isAsciiSpace (*p); ++p)
        {
        }

        if (p == end)
            break;

        // Only ASCII names are known here, so an element whose name starts with any other
        // character gives -1.
        if (! isNameChar (*p))
            return -1;

        while (p < end && isNameChar (*p))
            ++p;

        // The element is counted before its attributes are read, so a self-closing one still
        // raises the maximum; the "/>" branch then takes its level back.
        deepest = juce::jmax (deepest, ++depth);

        for (;;)
        {
            while (p < end && isAsciiSpace (*p))
                ++p;

            if (p == end)
                return deepest;

            if (*p == '>')
            {
                ++p;
                break;
            }

            if (*p == '/' && p + 1 < end && p[1] == '>')
            {
                p += 2;
                --depth;
                break;
            }

            // This also catches a '<' within a tag and a '/' that is not followed by '>'.
            if (! isNameChar (*p))
                return -1;

            while (p < end && isNameChar (*p))
                ++p;

            while (p < end && isAsciiSpace (*p))
                ++p;

            if (p == end)
                return deepest;

            if (*p != '=')
                return -1;

            for (++p; p < end && isAsciiSpace (*p); ++p)
            {
            }

            if (p == end)
                return deepest;

            if (*p != '"' && *p != '\'')
                return -1;

            const char quote = *p++;

            // Only the quote kind that opened the value ends it, so a '>' or the other quote
            // inside does not end the tag.
            while (p < end && *p != quote)
            {
                if (*p == '&')
                {
                    p = endOfReference (p, end);

                    if (p == nullptr)
                        return -1;
                }
                else
                {
                    ++p;
                }
            }

            if (p == end)
                return deepest;

            ++p;
        }
    }

    return deepest;
}

juce::Result check (const char* bytes, size_t size, const Kind& kind)
{
    if ((juce::int64) size > kind.maxBytes)
        return juce::Result::fail ("error: the text is larger than " + juce::String (kind.maxBytes) + " bytes");

    if (! isValidUtf8 (bytes, size))
        return juce::Result::fail ("error: the text is not UTF-8");

    return kind.syntax == Syntax::xml ? checkXml (bytes, size, kind) : checkJson (bytes, size, kind);
}

std::unique_ptr<juce::XmlElement> parseXml (const char* bytes, size_t size, const Kind& kind, juce::String* error)
{
    const auto checked = check (bytes, size, kind);

    if (checked.failed())
    {
        if (error != nullptr)
            *error = checked.getErrorMessage();

        return {};
    }

    // The cast to int keeps the value, because check has refused sizes above the int maximum.
    juce::XmlDocument document (juce::String::fromUTF8 (bytes, (int) size));
    auto element = document.getDocumentElement();

    if (element == nullptr && error != nullptr)
        *error = document.getLastParseError();

    return element;
}

juce::Result parseJson (const char* bytes, size_t size, const Kind& kind, juce::var& result)
{
    // Cleared first and filled only after a complete parse, so a failure leaves a void value, not
    // an old or partial one.
    result = juce::var();
    const auto checked = check (bytes, size, kind);

    if (checked.failed())
        return checked;

    juce::var parsed;
    const auto parse = juce::JSON::parse (juce::String::fromUTF8 (bytes, (int) size), parsed);

    if (parse.failed())
        return parse;

    result = parsed;
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int size)
{
    // Eight header bytes and at least one byte of text.
    if (data == nullptr || size < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return {};

    // A stored length of 2^31 or more turns negative in this cast and is refused below together
    // with 0.
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    const auto* text = bytes + 8;
    // The stored length may claim more than the blob holds: a size of 20 with a length of 100
    // gives 12 bytes of text.
    auto textSize = (size_t) juce::jmin (size - 8, length);

    // check refuses zero bytes, so the terminator has to be cut off before the text gets there.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, textSize)))
        textSize = (size_t) (zero - text);

    return parseXml (text, textSize, hostState);
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, const Kind& kind, FileStatus* status)
{
    juce::MemoryBlock data;
    const auto read = readFile (file.getFullPathName(), kind.maxBytes, data);

    // The status covers the reading only. A file that was read but then refused or not parsed
    // gives null with FileStatus::ok, so a caller can tell it from a missing one.
    if (status != nullptr)
        *status = read;

    if (read != FileStatus::ok)
        return {};

    return parseXml (static_cast<const char*> (data.getData()), data.getSize(), kind);
}
} // namespace OutsideText
