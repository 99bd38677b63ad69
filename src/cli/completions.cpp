/*
 * Writes a completion script for one shell from the table OptionSpecs returns. CompletionScript
 * picks the builder, and each builder walks the table once, treating an option as a flag, a fixed
 * list of choices, a path or free text by its Value, Choices and TakesPath. Help texts end up
 * inside single quotes in the zsh and fish scripts, so they pass through SingleQuoted, for zsh
 * after ZshText has escaped its own characters. Nothing is kept between calls.
 */
#include "cli/completions.h"

#include "cli/cli_options.h"

namespace {

constexpr const char* Program = "quillaphonetix-cli";

std::string Joined(const std::vector<std::string>& Items, const std::string& Separator) {
    std::string text;
    for (const std::string& item : Items)
        text += (text.empty() ? "" : Separator) + item;
    return text;
}

// Text inside a shell's single quotes.
std::string SingleQuoted(const std::string& Text) {
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes it'\''s.
    std::string quoted;
    for (const char c : Text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted;
}

// "-f|--format", as a case pattern.
std::string Names(const TOptionSpec& Spec, const std::string& Separator) {
    // Without a short form the separator goes too: "-f|--format" with both, "--format" alone.
    return Spec.Short.empty() ? Spec.Long : Spec.Short + Separator + Spec.Long;
}

std::string BashScript() {
    std::string choices, paths, values, all;
    for (const TOptionSpec& spec : OptionSpecs()) {
        all += (all.empty() ? "" : " ") + Names(spec, " ");
        // A flag takes no value, so it joins the list of options but gets no case arm.
        if (spec.Value.empty())
            continue;
        // Choices come before TakesPath. Each option with choices gets an arm of its own because
        // its words differ; path options share one arm, and so do free values.
        if (!spec.Choices.empty())
            choices += "    " + Names(spec, "|") + ")\n        COMPREPLY=($(compgen -W '" +
                       SingleQuoted(Joined(spec.Choices, " ")) + "' -- \"$cur\"))\n        return ;;\n";
        else if (spec.TakesPath)
            paths += (paths.empty() ? "" : "|") + Names(spec, "|");
        else
            values += (values.empty() ? "" : "|") + Names(spec, "|");
    }
    // The arms look at the previous word and return, so the value of an option is completed before
    // the current word is tried as an option or a file name.
    return "# bash completion for " + std::string(Program) + "\n" +
           "_quillaphonetix_cli() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    case $prev in\n" +
           choices + "    " + paths +
           ")\n        COMPREPLY=($(compgen -f -- \"$cur\"))\n        return ;;\n" + "    " + values +
           ")\n        COMPREPLY=()\n        return ;;\n" +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" +
           all +
           "' -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "}\n"
           "complete -o filenames -F _quillaphonetix_cli " +
           Program + "\n";
}

// A zsh description: inside single quotes and _arguments' brackets.
std::string ZshText(const std::string& Text) {
    std::string text;
    for (const char c : Text) {
        // Brackets end a description and colons part the fields of an _arguments spec. Escaping
        // comes before quoting, so "a:b" becomes "a\:b".
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            text += '\\';
        text += c;
    }
    return SingleQuoted(text);
}

std::string ZshScript() {
    std::string script = "#compdef " + std::string(Program) + "\n_arguments -s -S \\\n";
    for (const TOptionSpec& spec : OptionSpecs()) {
        // The quote closes before the braces so that zsh expands them: '(-f
        // --format)'{-f,--format}'[...]' makes one spec for each spelling, and the list in
        // parentheses stops either from being offered after the other.
        const std::string names = spec.Short.empty() ? spec.Long + (spec.Value.empty() ? "" : "=")
                                                     : "(" + spec.Short + " " + spec.Long + ")'{" +
                                                           spec.Short + "," + spec.Long + "}'";
        // Stays empty for a flag. The single space for free text makes zsh show the description
        // without offering matches.
        std::string action;
        if (!spec.Value.empty())
            action = ":" + ZshText(spec.Value) + ":" +
                     (!spec.Choices.empty() ? "(" + Joined(spec.Choices, " ") + ")"
                      : spec.TakesPath      ? std::string("_files")
                                            : std::string(" "));
        script += "    '" + names + "[" + ZshText(spec.Help) + "]" + action + "' \\\n";
    }
    // The last spec has no trailing backslash, which ends the continued command.
    return script + "    '*:file or folder:_files'\n";
}

std::string FishScript() {
    std::string script = "# fish completion for " + std::string(Program) + "\n";
    for (const TOptionSpec& spec : OptionSpecs()) {
        script += "complete -c " + std::string(Program);
        // Fish wants the names without dashes: "-f" gives "f" and "--format" gives "format".
        if (!spec.Short.empty())
            script += " -s " + spec.Short.substr(1);
        script += " -l " + spec.Long.substr(2);
        // -x asks for a value and keeps file names out; -r -F asks for one and offers them.
        if (!spec.Choices.empty())
            script += " -x -a '" + SingleQuoted(Joined(spec.Choices, " ")) + "'";
        else if (spec.TakesPath)
            script += " -r -F";
        else if (!spec.Value.empty())
            script += " -x";
        script += " -d '" + SingleQuoted(spec.Help) + "'\n";
    }
    return script;
}

} // namespace

std::string CompletionScript(const std::string& Shell) {
    if (Shell == "bash")
        return BashScript();
    if (Shell == "zsh")
        return ZshScript();
    if (Shell == "fish")
        return FishScript();
    return {};
}
