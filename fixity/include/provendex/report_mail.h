// A run's report sent by mail through the system's "sendmail -t" interface,
// which every mail transfer agent provides: the text in the message, the
// HTML page attached.
#pragma once

#include <string>

namespace provendex {

// Whether `address` is one plain mail address, local@domain, that can
// stand in a header: no blank, control character, comma, quote or angle
// bracket, no leading "-", a domain of letters, digits, "-" and ".".
bool IsPlainMailAddress(const std::string& address);

struct ReportMail {
  std::string to;       // a plain mail address
  std::string subject;  // "photos.md5: 2 files checked: 1 changed"
  std::string text;     // the body, in words
  std::string htmlName; // the attachment's file name
  std::string html;     // the HTML report
};

// The whole message as sendmail -t reads it: headers, then a MIME
// multipart body with the text and the HTML page attached (base64).
std::string MailMessage(const ReportMail& mail, const std::string& boundary);

// Runs sendmail -t -i (the first "sendmail" on PATH, else /usr/sbin/sendmail,
// else /usr/lib/sendmail) with an argument vector, no shell, and writes the
// message to it. False, with `error` a sentence, when it could not be run,
// the address is not plain, or it did not end with status 0.
bool SendReportMail(const ReportMail& mail, std::string& error);

}  // namespace provendex
