#pragma once
#include <QString>
#include <array>
#include <cstdint>

// DES on single 8-byte blocks without chaining (ECB). Texts carry one byte per
// character: only the low byte of each character is used.
namespace DesCipher {

using TBlock = std::array<std::uint8_t, 8>;

TBlock EncryptBlock(const TBlock& block, const TBlock& key);
TBlock DecryptBlock(const TBlock& block, const TBlock& key);

}  // namespace DesCipher

// Pads the text with zero characters to a multiple of 8; the key to 8. Raises
// "Error: the last char is NULL char." for a text that ends with one.
QString DESEncryptText(const QString& text, const QString& key);
// Whole groups of 8 only; trailing zero characters are removed.
QString DESDecryptText(const QString& text, const QString& key);
// DESEncryptText as lower-case hex, two digits a character.
QString DESEncryptToHex(const QString& text, const QString& key);
// Pairs of hex digits (an odd last digit is ignored), then DESDecryptText.
QString DESDecryptFromHex(const QString& hex, const QString& key);
// Raises "Error: not a Hex String" for a character that is no hex digit.
int HexToInt(const QString& text);
