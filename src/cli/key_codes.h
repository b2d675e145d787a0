// A key's characters as the codes the cipher combines, in wiped memory only.
#pragma once

#include "platform/code_page.h"
#include "platform/result.h"
#include "platform/secret_bytes.h"

#include <QByteArrayView>

namespace cli {

// From the bytes a file, a pipe or a terminal holds the key in: UTF-8 when they
// are valid UTF-8, as editors and terminals write it, else the code page's own
// codes, as the window's files hold text. Fails, with a reason ready for the
// user that does not show the key, for a character the code page lacks and for
// code 0.
platform::Result<platform::SecretBytes> keyCodesOf(QByteArrayView bytes,
                                                   const platform::CodePage& page);

// A key the window keeps as text, coded as the window's cipher codes it.
platform::SecretBytes keyCodesOf(const QString& key, const platform::CodePage& page);

// The key's text in UTF-8, as other programs take a password: each code as the
// code page's character.
platform::SecretBytes utf8Of(const platform::SecretBytes& codes, const platform::CodePage& page);

} // namespace cli
