// Prints, as JSON, how java.util.Properties reads each file named on the
// command line (decoded as UTF-8): a list (one per file) of objects key -> value.
import java.io.FileInputStream;
import java.io.InputStreamReader;
import java.io.Reader;
import java.nio.charset.StandardCharsets;
import java.util.Properties;
import java.util.TreeSet;

public class PropertiesRead {
    static String quoted(String s) {
        StringBuilder b = new StringBuilder("\"");
        for (char c : s.toCharArray()) {
            if (c == '"' || c == '\\' || c < 0x20 || c > 0x7e)
                b.append(String.format("\\u%04x", (int) c));
            else
                b.append(c);
        }
        return b.append('"').toString();
    }

    public static void main(String[] args) throws Exception {
        StringBuilder out = new StringBuilder("[");
        for (int i = 0; i < args.length; ++i) {
            Properties p = new Properties();
            try (Reader r = new InputStreamReader(new FileInputStream(args[i]), StandardCharsets.UTF_8)) {
                p.load(r);
            }
            out.append(i == 0 ? "{" : ",{");
            boolean first = true;
            for (String key : new TreeSet<>(p.stringPropertyNames())) {
                out.append(first ? "" : ",").append(quoted(key)).append(':').append(quoted(p.getProperty(key)));
                first = false;
            }
            out.append('}');
        }
        System.out.println(out.append(']'));
    }
}
