#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pellumar::cli {

// Reads a text file line by line, holding one bounded line at a time, for files a user names
// that may be anything: only a regular file (or a link to one) is opened, never a FIFO or a
// device (opening one may block or act on it), and a line longer than the bound is refused
// after reading no more than the bound and one chunk of it.
class LineFile {
public:
    explicit LineFile(std::size_t lineLimit);
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // Opens the file at `path`.
    // @retval false `why` says what is there instead ("is a FIFO", "is a device", "does not
    //               exist", the system's error text)
    bool Open(const std::string& path, std::string& why);

    // The next line, without its newline; a last line without one counts.
    // @retval false at the end of the file, or when the line cannot be read: Error() then says
    //               why (a read error, or "the line is longer than 16 MiB")
    bool Next(std::string& line);

    const std::string& Error() const { return m_error; }
    // The number of the line Next read or failed on, from 1.
    std::int64_t LineNumber() const { return m_lineNumber; }

private:
    // Reads one more chunk onto the buffer; false at the end or on an error.
    bool Fill();

    int m_fd = -1;
    std::size_t m_limit;
    std::string m_buffer;
    std::size_t m_start = 0;  // where the next line begins in m_buffer
    bool m_ended = false;
    std::int64_t m_lineNumber = 0;
    std::string m_error;
};

// `bytes` as the messages say a size: "16 MiB" when it is whole mebibytes, else "N bytes".
std::string SizeText(std::size_t bytes);

}  // namespace pellumar::cli
