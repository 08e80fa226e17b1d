/*
 * Builds a report mail with a text part and an HTML attachment and pipes it to the local sendmail
 * program. The address check comes first in SendReportMail, because MailMessage writes the address
 * into the To: header as it stands and sendmail takes the recipients from there.
 */
#include "provendex/report_mail.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "html_text.h"
#include "program_run.h"

namespace provendex {
namespace {

// Packs three bytes into 24 bits and cuts them into four digits, with = for missing bytes. "Hi" is
// 0x48 0x69, so the group is 0x486900 and the digits 18, 6 and 36 give "SGk=".
std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t lineLength = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    text += kDigits[(group >> 18) & 63];
    text += kDigits[(group >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    // MIME allows 76 characters on an encoded line, which is 19 groups or 57 bytes.
    if ((lineLength += 4) == 76) {
      text += "\n";
      lineLength = 0;
    }
  }
  if (lineLength > 0) text += "\n";
  return text;
}

// A header's text as an RFC 2047 encoded word when it is not plain ASCII.
std::string HeaderText(const std::string& text) {
  const std::string shown = Utf8Text(text);
  bool plain = true;
  // Control characters count as not plain, so a line break in a subject or file name is encoded
  // and cannot begin a new header.
  for (const char c : shown) plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) return shown;
  std::string encoded = Base64(shown);
  // Base64 breaks its lines for a body; inside a header such a break would cut the encoded word.
  std::erase(encoded, '\n');
  return "=?UTF-8?B?" + encoded + "?=";
}

}  // namespace

// Accepts one bare address. Spaces, commas, angle brackets and line breaks are outside both
// permitted sets, so the To: header cannot gain a second recipient or another header line.
bool IsPlainMailAddress(const std::string& address) {
  const std::size_t at = address.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.front() == '-') return false;
  if (address.find('@', at + 1) != std::string::npos || address.size() > 254) return false;
  static constexpr std::string_view kLocalExtra = "!#$%&'*+/=?^_`{|}~.-";
  for (std::size_t i = 0; i < at; ++i) {
    // isalnum is undefined for negative values, which a plain char above 0x7F can be.
    const unsigned char c = static_cast<unsigned char>(address[i]);
    if (!std::isalnum(c) && kLocalExtra.find(static_cast<char>(c)) == std::string_view::npos) return false;
  }
  const std::string domain = address.substr(at + 1);
  // front() and back() need a non-empty domain, which the first check ensured: "a@" has at + 1
  // equal to its size and is refused there.
  if (domain.front() == '.' || domain.back() == '.' || domain.front() == '-' || domain.find("..") != std::string::npos) {
    return false;
  }
  for (const char c : domain) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
  }
  return true;
}

// Expects `mail.to` to have passed IsPlainMailAddress. Both bodies are Base64, whose alphabet has
// no '-', so the boundary cannot turn up inside them.
std::string MailMessage(const ReportMail& mail, const std::string& boundary) {
  std::string message = "To: " + mail.to + "\n";
  message += "Subject: " + HeaderText(mail.subject) + "\n";
  message += "MIME-Version: 1.0\n";
  message += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
  message += "--" + boundary + "\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n";
  message += Base64(Utf8Text(mail.text));
  message += "--" + boundary + "\nContent-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: base64\n";
  std::string fileName = mail.htmlName;  // stands between quotes
  // A quote or backslash would end or alter the quoted value: a"b.html becomes a_b.html.
  std::replace_if(fileName.begin(), fileName.end(), [](char c) { return c == '"' || c == '\\'; }, '_');
  message += "Content-Disposition: attachment; filename=\"" + HeaderText(fileName) + "\"\n\n";
  message += Base64(mail.html);
  return message + "--" + boundary + "--\n";
}

bool SendReportMail(const ReportMail& mail, std::string& error) {
  if (!IsPlainMailAddress(mail.to)) {
    error = "cannot send the report to \"" + Utf8Text(mail.to) + "\": not one plain mail address";
    return false;
  }
  const std::string program = FindProgram("sendmail", {"/usr/sbin/sendmail", "/usr/lib/sendmail"});
  if (program.empty()) {
    error = "cannot send the report to " + mail.to + ": no sendmail program (install a mail transfer agent)";
    return false;
  }
  std::random_device random;
  const std::string boundary = "provendex-" + std::to_string(random()) + "-" + std::to_string(random());
  // The recipients come from the To: header (-t); -i: a line of one "." is text.
  const ProgramRun run = RunProgram(program, {"sendmail", "-t", "-i"}, MailMessage(mail, boundary), false);
  if (!run.ran) {
    error = "cannot run " + program + " to send the report to " + mail.to + ": " + run.error;
    return false;
  }
  // Tested before run.error, since a program that gives up early often causes a write error as
  // well, and its exit status says more.
  if (run.status != 0) {
    error = program + " did not send the report to " + mail.to + " (" +
            (run.status >= 0 ? "exit status " + std::to_string(run.status) : std::string("killed")) + ")";
    return false;
  }
  // Even with exit status 0, a message that was not taken whole counts as not sent.
  if (!run.error.empty()) {
    error = "cannot send the report to " + mail.to + ": " + run.error;
    return false;
  }
  return true;
}

}  // namespace provendex
