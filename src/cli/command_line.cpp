/*
 * Turns the argument list into a Request and holds the help text. parseCommandLine looks for a
 * help or version word first, takes the command from the first argument, then walks the rest once
 * and fills the Request as it goes. Options may come in any order, so conflictIn judges their
 * combinations only after that walk. The first problem found ends the parse with a Failure whose
 * reason is ready for the user. Paths are only stored and compared as text here.
 */
#include "cli/command_line.h"

#include "cli/openpgp_run.h"

namespace cli {

namespace {

// Long spellings only: the parser turns -o into --output before it looks here. A name added to
// this list needs its own branch in setValue, whose last branch would otherwise store the value as
// the output folder.
const QStringList valuedOptions = {QStringLiteral("--key-file"), QStringLiteral("--output"),
                                   QStringLiteral("--output-dir")};

bool isCommand(const QString& word) {
    return word == QLatin1String("encrypt") || word == QLatin1String("decrypt");
}

// Expects an option from valuedOptions. An option given twice keeps its last value.
void setValue(Request& request, const QString& option, const QString& value) {
    if (option == QLatin1String("--key-file"))
        request.keyFile = value;
    else if (option == QLatin1String("--output"))
        request.output = value;
    else
        request.outputDir = value;
}

// The combinations that a single parse of the words cannot rule out.
platform::Result<> conflictIn(const Request& request, bool outputGiven) {
    // parseCommandLine has already put "-" in an empty list, so the size is at least 1 here.
    // Several results cannot share the single output.
    if (request.inputs.size() > 1 && !request.outputDir) {
        return platform::Failure{
            QStringLiteral("для нескольких входных файлов нужен --output-dir")};
    }
    // The flag is needed because request.output holds "-" by default, so an explicit "-o -" looks
    // the same as no option at all.
    if (request.outputDir && outputGiven)
        return platform::Failure{QStringLiteral("--output и --output-dir вместе не указываются")};
    // Results in the folder are named after their inputs, and standard input has no name to give.
    if (request.outputDir && request.inputs.contains(standardStream)) {
        return platform::Failure{
            QStringLiteral("с --output-dir каждый вход должен быть файлом, а не «-»")};
    }
    // An absent keyFile compares unequal to any string, so a request for the stored key passes.
    if (request.keyFile == standardStream && request.inputs.contains(standardStream)) {
        return platform::Failure{
            QStringLiteral("стандартный ввод не может дать и ключ (--key-file -), и текст")};
    }
    if (platform::Result<> openPgp = openPgpConflictIn(request); !openPgp)
        return openPgp;
    // "--output-dir=" gets this far: the option is present, with an empty value.
    if (request.outputDir && request.outputDir->isEmpty())
        return platform::Failure{QStringLiteral("у --output-dir пустое имя папки")};
    // A quoted empty argument does not start with a dash, so the parser takes it as an input and
    // leaves its refusal to this loop.
    for (const QString& input : request.inputs) {
        if (input.isEmpty())
            return platform::Failure{QStringLiteral("пустое имя входного файла")};
    }
    return {};
}

} // namespace

// For example, "encrypt -o out a.txt" gives decrypting false, output "out" and the single input
// "a.txt".
platform::Result<Request> parseCommandLine(const QStringList& arguments) {
    Request request;
    const auto refuse = [](const QString& reason) {
        return platform::Result<Request>(platform::Failure{reason});
    };
    if (arguments.isEmpty())
        return refuse(QStringLiteral("не указана команда: encrypt или decrypt"));
    // Help and version win wherever they stand, even after an unknown command or in the place of a
    // value: "encrypt -o --help" shows the help. The other arguments are then not checked.
    for (const QString& argument : arguments) {
        // Words after "--" are input names, so a file called --help can still be named.
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            request.kind = Request::Kind::help;
            return request;
        }
        if (argument == QLatin1String("--version")) {
            request.kind = Request::Kind::version;
            return request;
        }
    }
    // The command has to come first: "--force encrypt" is refused here with --force as the unknown
    // command.
    if (!isCommand(arguments.first())) {
        return refuse(QStringLiteral("неизвестная команда «%1»: нужна encrypt или decrypt")
                          .arg(arguments.first()));
    }

    request.decrypting = arguments.first() == QLatin1String("decrypt");
    bool outputGiven = false;
    bool optionsEnded = false;
    // Starts past the command. The body moves index on once more when an option's value is a
    // separate argument.
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        // The order of these tests matters: a lone "-" starts with a dash but means standard
        // input, and after "--" everything is an input, a second "--" included.
        if (optionsEnded || argument == standardStream || !argument.startsWith(u'-')) {
            request.inputs.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("--force")) {
            request.force = true;
            continue;
        }
        if (argument == QLatin1String("--allow-nul")) {
            request.allowNul = true;
            continue;
        }
        if (argument == QLatin1String("--openpgp") || argument == QLatin1String("--binary")) {
            (argument == QLatin1String("--openpgp") ? request.openPgp : request.binary) = true;
            continue;
        }
        // Only the exact word -o is the short form: "-oout" and "-o=out" stay as they are up to
        // the equals sign and are refused below. "--output=a=b" gives "--output".
        const QString option = argument == QLatin1String("-o") ? QStringLiteral("--output")
                                                               : argument.section(u'=', 0, 0);
        // The flags above match as whole words, so "--force=1" also ends here. The message shows
        // the argument as it was typed.
        if (!valuedOptions.contains(option))
            return refuse(QStringLiteral("неизвестный параметр «%1»").arg(argument));
        QString value;
        // Everything after the first equals sign is the value: "--output=a=b" gives "a=b".
        if (argument.contains(u'=')) {
            value = argument.section(u'=', 1);
        } else {
            // Must come before the increment below, which would otherwise index past the end. The
            // next word is taken whatever it looks like, so "-o --force" names an output called
            // --force.
            if (index + 1 == arguments.size())
                return refuse(QStringLiteral("после %1 нужно значение").arg(option));
            value = arguments[++index];
        }
        outputGiven = outputGiven || option == QLatin1String("--output");
        setValue(request, option, value);
    }
    // Done before conflictIn, so that "--key-file -" without an input is refused as two uses of
    // standard input.
    if (request.inputs.isEmpty())
        request.inputs.append(standardStream);
    if (platform::Result<> allowed = conflictIn(request, outputGiven); !allowed)
        return allowed.failure();
    return request;
}

// Repeats facts kept elsewhere, to be changed together: the options parsed above, the exit codes
// in batch.h, the 4 GiB of defaultSpoolLimit and the key prompt.
QString helpText() {
    return QStringLiteral(
        "Использование:\n"
        "  tainoslov-cli encrypt [--key-file ФАЙЛ] [-o ВЫХОД] [--force] [--allow-nul] [--] "
        "[ВХОД]\n"
        "  tainoslov-cli decrypt [--key-file ФАЙЛ] [-o ВЫХОД] [--force] [--allow-nul] [--] "
        "[ВХОД]\n"
        "  tainoslov-cli encrypt|decrypt [--key-file ФАЙЛ] --output-dir ПАПКА [--force] "
        "[--allow-nul] ВХОД...\n"
        "  tainoslov-cli encrypt --openpgp [--binary] [--key-file ФАЙЛ] [-o ВЫХОД] [--force] "
        "[--] [ВХОД]\n"
        "  tainoslov-cli --help\n"
        "  tainoslov-cli --version\n"
        "\n"
        "Шифрует и дешифрует текстовые файлы тем же шифром, кодовой страницей и ключом,\n"
        "что и окно программы Тайнослов: файл, сделанный одним, читает другое байт в байт.\n"
        "encrypt и decrypt — одно и то же действие: шифр обратен сам себе\n"
        "(с OpenPGP — разные).\n"
        "\n"
        "Без ВХОДА или с «-» текст берётся со стандартного ввода, без --output или с «-»\n"
        "результат идёт на стандартный вывод (но не на терминал). Вход неизвестной длины\n"
        "(канал, устройство) сначала копируется во временный файл, не больше 4 ГиБ\n"
        "(другой предел в байтах — в переменной TAINOSLOV_SPOOL_LIMIT).\n"
        "\n"
        "Параметры:\n"
        "  --key-file ФАЙЛ     ключ из файла, без одного конечного перевода строки: UTF-8,\n"
        "                      если это верный UTF-8, иначе байты в кодовой странице;\n"
        "                      «-» — одна строка со стандартного ввода\n"
        "                      (на терминале — без эха, с приглашением «Ключ: »).\n"
        "                      Без --key-file действует ключ, сохранённый окном, или ключ\n"
        "                      по умолчанию, если сохранённого нет.\n"
        "  -o, --output ВЫХОД  куда записать результат. Обычный файл появляется целым,\n"
        "                      когда весь записан на диск; устройство, FIFO, сокет или\n"
        "                      /dev/stdout пишутся как есть и не заменяются.\n"
        "  --output-dir ПАПКА  для нескольких входов: каждый результат получает имя своего\n"
        "                      входа в этой папке; папки нет — она создаётся.\n"
        "  --force             заменять уже существующие выходные файлы и выводить\n"
        "                      шифр на терминал.\n"
        "  --allow-nul         обрабатывать и текст со знаками с кодом 0 (дешифрование\n"
        "                      их не вернёт).\n"
        "  --openpgp           стойкое шифрование: сообщение OpenPGP с паролем, которое\n"
        "                      открывает gpg -d; байты входа шифруются как есть. Паролем\n"
        "                      служат байты файла ключа без одного конечного перевода\n"
        "                      строки, иначе текст ключа в UTF-8; ключ по умолчанию не\n"
        "                      годится. decrypt узнаёт такое сообщение сам и возвращает\n"
        "                      байты без изменений. Такой вход читается в память целиком,\n"
        "                      не больше 256 МиБ.\n"
        "  --binary            с --openpgp: двоичное сообщение вместо текстового.\n"
        "  --                  дальше только входы, даже с «-» в начале имени.\n"
        "  -h, --help          показать эту справку.\n"
        "  --version           показать версию.\n"
        "\n"
        "Код выхода: 0 — всё сделано, 1 — какой-то вход не обработан, 2 — неверный вызов\n"
        "или ключ по умолчанию для --openpgp, 3 — ключ не удалось прочитать или он\n"
        "отвергнут.\n"
        "Подробнее: man tainoslov-cli\n");
}

} // namespace cli
